// Reading a statement file the way the window does: a byte-order mark decides, otherwise
// strict UTF-8, and on an encoding failure the ANSI code page (platform::TextFile).
#pragma once

#include <string>
#include <vector>

#include "platform/TextFile.h"

namespace tessaline {

enum class TReadOutcome {
    Ok,            // lines read
    NotFound,      // no such file (links followed); lines empty
    Unreadable,    // some other failure (a folder, no permission ...); lines empty, no message
    CouldNotLoad,  // neither the detected encoding nor the ANSI code page reads it
};

// Loads the file into `file`, whose lines are views over its one buffer.
TReadOutcome ReadStatement(const std::string& path, platform::TextFile& file);
// The same, with the lines copied out.
TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace tessaline
