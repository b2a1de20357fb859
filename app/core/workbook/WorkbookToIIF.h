// Saving a workbook's active sheet as IIF text: what the window's Excel command and the
// bench tool share.
#pragma once

#include <functional>
#include <string>

#include "app/core/workbook/Workbook.h"

namespace tessaline::workbook {

// The one message for every failure of the command.
extern const char* const SCannotOpenExcelFile;

// The workbook's full path with its extension replaced by ".IIF" (appended when it has none).
std::string IIFTargetName(const std::string& workbookPath);

enum class TIIFResult { Created, Declined, Failed };

// Reads `workbookPath`; when `target` exists, asks `confirmOverwrite(target)` and stops
// (Declined) unless it answers true; writes the sheet as TAB-separated text in the ANSI
// code page, row by row, to a temporary file beside `target` and renames it over `target`,
// so a failure (a text beyond `limits.MaxTextBytes` included) leaves an existing target as
// it was. `error` gets a short reason on failure.
TIIFResult SaveWorkbookAsIIF(const std::string& workbookPath, const std::string& target,
                             const std::function<bool(const std::string&)>& confirmOverwrite,
                             std::string* error = nullptr, const TWorkbookLimits& limits = {});

}  // namespace tessaline::workbook
