// Hands a web address or a file to the desktop's default handler (xdg-open).
// The address travels as one argument of its own; no shell ever sees it, so quotes,
// "$(...)" or backticks in it are just characters.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaline {

// The page the Help menu's "Online Help" command opens.
inline constexpr const char* kOnlineHelpURL = "https://tessaline.app/help";

// Starts xdg-open with the address and returns at once; nothing is reported.
void BrowseURL(const std::string& address);

// Starts the program named by argv[0] (looked up in PATH) with exactly these arguments,
// without a shell and without waiting. A background thread reaps the child, so no zombie
// stays, and then calls `onExit` (when given) with the raw wait status. Returns the
// child's process id, or -1 when it could not be started (then `onExit` is not called).
pid_t SpawnDetached(const std::vector<std::string>& argv, std::function<void(int)> onExit = {});

// Tests: what BrowseURL uses to start the handler (an empty function restores the real
// launcher, SpawnDetached) and which program it starts (empty restores "xdg-open").
using TUrlLauncher = std::function<void(const std::vector<std::string>& argv)>;
void SetUrlLauncher(TUrlLauncher launcher);
void SetUrlOpenerProgram(const std::string& program);

}  // namespace tessaline
