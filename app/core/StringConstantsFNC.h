// Message texts the window's commands share. Fixed from program start.
#pragma once

namespace tessaline {

inline constexpr const char* SCannotSaveToFile = "Cannot save to this file";
inline constexpr const char* SCannotCopyToClipboard = "Cannot copy to clipboard";
inline constexpr const char* SCannotOpenFile =
    "Cannot open the file. If you have it opened in Excel, please close there and try again.";

// Loading: the chosen file does not exist (most often a name the file dialog mangled).
inline constexpr const char* SRenameAccentedFile =
    "Please rename the file, so it does not have accented characters.";
// Loading: neither the detected encoding nor the ANSI code page reads the file; the
// file name follows.
inline constexpr const char* SCouldNotLoadFile = "Could not load file ";
// Loading: the file ends inside a statement. "The file " + name + SEndsBeforeStatement + the
// count of transactions read + STransactionsWereRead.
inline constexpr const char* SFileNamed = "The file ";
inline constexpr const char* SEndsBeforeStatement = " ends before its statement is complete; ";
inline constexpr const char* STransactionsWereRead = " transactions were read.";

}  // namespace tessaline
