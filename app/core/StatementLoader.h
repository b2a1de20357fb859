// Reading a statement file into lines the way the window does: a byte-order mark decides,
// otherwise strict UTF-8, and on an encoding failure the ANSI code page.
#pragma once

#include <string>
#include <vector>

namespace tessaline {

enum class TReadOutcome {
    Ok,            // lines read
    NotFound,      // no such file (links followed); lines empty
    Unreadable,    // some other failure (a folder, no permission ...); lines empty, no message
    CouldNotLoad,  // neither the detected encoding nor the ANSI code page reads it
};

TReadOutcome ReadStatementLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace tessaline
