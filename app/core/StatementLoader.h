// Reading a statement file the way the window does: a byte-order mark decides, otherwise
// strict UTF-8, and on an encoding failure the code page the user chose (the system's ANSI
// code page when none is chosen); platform::TextFile holds the rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/TextFile.h"

namespace tessaline {

enum class TReadOutcome {
    Ok,            // lines read
    NotFound,      // no such file, or none that is regular (links followed): a folder, a FIFO,
                   // a device is never opened; lines empty
    Unreadable,    // some other failure (no permission ...); lines empty, no message
    CouldNotLoad,  // neither the detected encoding nor the ANSI code page reads it
};

// The code page an item of the window's encoding boxes stands for: "Western (ANSI)" 1252,
// "Polish" 1250, "Hebrew" 1255, "Japanese" 932; 0 (the ANSI code page) for any other.
int EncodingItemCodePage(std::string_view item);

// Loads the file into `file`, whose lines are views over its one buffer. `codePage` 0 is
// the system's ANSI code page.
TReadOutcome ReadStatement(const std::string& path, platform::TextFile& file, int codePage = 0);
// The same, with the lines copied out.
TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines, int codePage = 0);

}  // namespace tessaline
