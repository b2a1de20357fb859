// A FIFO that tells whether anything opened it. The test holds it open for reading and
// writing itself, so an open by the code under test cannot block (a faulty build fails
// rather than hangs), and inotify reports every open after that.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tessaline {

class WatchedFifo {
  public:
    explicit WatchedFifo(const std::string& path) {
        if (::mkfifo(path.c_str(), 0644) != 0) return;
        held_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && ::inotify_add_watch(watch_, path.c_str(), IN_OPEN) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~WatchedFifo() {
        if (held_ >= 0) ::close(held_);
        if (watch_ >= 0) ::close(watch_);
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool Ready() const { return held_ >= 0 && watch_ >= 0; }
    // Something opened the FIFO since it was made.
    bool Opened() const {
        char events[4096];
        return ::read(watch_, events, sizeof events) > 0;
    }

  private:
    int held_ = -1;
    int watch_ = -1;
};

}  // namespace tessaline
