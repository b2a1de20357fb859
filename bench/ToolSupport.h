// What the measuring tools share: the engine started around the run, and the loading step,
// one statement read through the conversion core as the window reads it (no settings store).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "app/core/Conversion.h"
#include "engine/Engine.h"

namespace tessaline {

// Runs a tool's `run` inside a started engine; whatever `run` made is gone before the stop.
inline int RunWithEngine(int (*run)(int, char**), int argc, char** argv) {
    EngineStart();
    const int status = run(argc, argv);
    EngineStop();
    return status;
}

using ToolClock = std::chrono::steady_clock;

inline double SecondsSince(ToolClock::time_point start) {
    return std::chrono::duration<double>(ToolClock::now() - start).count();
}

// Loads `path` into `conversion` and sets `seconds` to the time it took; false, with the
// reason on stderr after `tool`'s name, when nothing could be read. A notice of the reading
// (a statement cut short) goes to stderr as the window would show it; loading goes on.
inline bool LoadStatement(TConversion& conversion, const std::string& path, const char* tool,
                          double& seconds) {
    const auto start = ToolClock::now();
    const TLoadResult load = conversion.LoadFile(path);
    seconds = SecondsSince(start);
    if (!load.Notice.empty()) std::fprintf(stderr, "%s\n", load.Notice.c_str());
    if (load.Status == TLoadStatus::Ok) return true;
    std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path.c_str(),
                 load.Message.empty() ? "the file cannot be read" : load.Message.c_str());
    return false;
}

}  // namespace tessaline
