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
    if (platform::FileExists(target) && !(confirmOverwrite && confirmOverwrite(target)))
        return TIIFResult::Declined;
    std::string text;
    book.WriteText(text, '\t', platform::AnsiCodePage());
    if (!platform::WriteFileAtomic(target, text)) {
        if (error) *error = "cannot write " + target;
        return TIIFResult::Failed;
    }
    return TIIFResult::Created;
}

}  // namespace tessaline::workbook
