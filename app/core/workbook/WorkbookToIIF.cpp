/*
 * Opens the workbook, asks before replacing an existing target, then streams the sheet's
 * TAB-separated text in the ANSI code page into an atomic writer that replaces the target only on
 * commit. Each failure returns Failed, with a short reason in `error` when one is given.
 */
#include "app/core/workbook/WorkbookToIIF.h"

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace tessaline::workbook {

const char* const SCannotOpenExcelFile =
    "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
    "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
    "clipboard here.";

std::string IIFTargetName(const std::string& workbookPath) {
    return platform::ChangeFileExt(workbookPath, ".IIF");
}

TIIFResult SaveWorkbookAsIIF(const std::string& workbookPath, const std::string& target,
                             const std::function<bool(const std::string&)>& confirmOverwrite,
                             std::string* error, const TWorkbookLimits& limits) {
    TWorkbook book(limits);
    if (!book.Open(workbookPath, error)) return TIIFResult::Failed;
    // The question is asked only after the workbook opens, so an unreadable file never prompts; a
    // missing callback counts as a refusal.
    if (platform::FileExists(target) && !(confirmOverwrite && confirmOverwrite(target)))
        return TIIFResult::Declined;
    // The rows go to a temporary file as they are made; it takes the target's place only
    // when the whole text is written.
    platform::AtomicFileWriter file;
    if (!file.Open(target)) {
        if (error) *error = "cannot write " + target;
        return TIIFResult::Failed;
    }
    const auto write = [&file](std::string_view piece) { return file.Write(piece); };
    // A false from the writer stops WriteText; Commit then never runs, so the target stays as it
    // was.
    if (!book.WriteText(write, '\t', platform::AnsiCodePage(), limits.MaxTextBytes, error))
        return TIIFResult::Failed;
    if (!file.Commit()) {
        if (error) *error = "cannot write " + target;
        return TIIFResult::Failed;
    }
    return TIIFResult::Created;
}

}  // namespace tessaline::workbook
