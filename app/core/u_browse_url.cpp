/*
 * Starts an external program to open an address, with no shell. BrowseURL builds an argument list
 * from the configurable opener program and the address, then hands it to a launcher installed for
 * tests or, when none is installed, to SpawnDetached. Both the launcher and the program name live
 * in function-local statics, created on first use.
 */
#include "app/core/u_browse_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tessaline {

namespace {

constexpr const char* kDefaultOpener = "xdg-open";

TUrlLauncher& Launcher() {
    static TUrlLauncher launcher;
    return launcher;
}

std::string& OpenerProgram() {
    static std::string program = kDefaultOpener;
    return program;
}

}  // namespace

pid_t SpawnDetached(const std::vector<std::string>& argv, std::function<void(int)> onExit) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawnp takes non-const pointers but does not change the strings. They stay valid
    // because argv outlives the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    // A nonzero result is the error number; pid is then not returned and the caller gets -1.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;

    // The thread owns onExit by move and retries waitpid when a signal interrupts it. It is
    // detached, so BrowseURL never waits.
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r == pid && onExit) onExit(status);
    }).detach();
    return pid;
}

void BrowseURL(const std::string& address) {
    std::vector<std::string> argv{OpenerProgram(), address};
    // An empty std::function tests false, which selects SpawnDetached.
    if (Launcher())
        Launcher()(argv);
    else
        SpawnDetached(argv);
}

void SetUrlLauncher(TUrlLauncher launcher) {
    Launcher() = std::move(launcher);
}

void SetUrlOpenerProgram(const std::string& program) {
    // An empty name restores the default rather than leaving no program to run.
    OpenerProgram() = program.empty() ? kDefaultOpener : program;
}

}  // namespace tessaline
