// Permission tests that also hold when the tests run as root (as CI does): root ignores
// file permissions, so there the check runs in a child process that has given up root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tessaline {

// Runs `check` as an ordinary user and returns what it returned. As root, the check runs
// in a forked child as user and group 65534 ("nobody"); whatever the folders involved
// hold must be reachable for that user (mode 0755 or so on the test's folder).
inline bool RunUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == -1) return false;
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tessaline
