// Tests on a small disk: a tmpfs of a few pages and inodes mounted on a test's folder, to
// fill it up for real. The mount lives in a child process with a mount namespace of its
// own, so it goes with the child and nothing else sees it. Where mounting is not allowed
// (an unprivileged user, many CI containers) the test is skipped.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace tessaline {

enum class SmallDiskRun { Passed, Failed, NotPermitted };

// Mounts a tmpfs with `options` (such as "size=64k,nr_inodes=16") on `folder` and runs
// `check` there, in a forked child; what `check` returned, or NotPermitted.
inline SmallDiskRun RunOnSmallDisk(const std::string& folder, const std::string& options,
                                   const std::function<bool()>& check) {
    constexpr int kNotPermitted = 77;
    const pid_t child = ::fork();
    if (child == -1) return SmallDiskRun::Failed;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(kNotPermitted);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return SmallDiskRun::Failed;
    if (WEXITSTATUS(status) == kNotPermitted) return SmallDiskRun::NotPermitted;
    return WEXITSTATUS(status) == 0 ? SmallDiskRun::Passed : SmallDiskRun::Failed;
}

// Uses up the space of the disk holding `folder`: one file grows until no byte is left.
inline void FillSpace(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string page(4096, 'x');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    ::close(fd);
}

// Uses up its inodes: empty files until none can be made.
inline void FillInodes(const std::string& folder) {
    for (int n = 0;; ++n) {
        const int fd =
            ::open((folder + "/empty" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        ::close(fd);
    }
}

}  // namespace tessaline
