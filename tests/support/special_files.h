#pragma once
// Special files as someone might leave them where the program expects one of its own: a FIFO
// no one writes to, and a link to a device that never ends. A reader that waited for the FIFO's
// writer would hang its test, so the FIFO lets such a reader go after a few seconds (by opening
// and closing its write end, which ends the reader's wait with an empty read) and remembers
// that it had to: the test then fails instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qv::testing {

class UnwrittenFifo {
public:
    explicit UnwrittenFifo(const std::filesystem::path& path) : path_(path) {
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path.string());
        watcher_ = std::thread([this] { releaseWaitingReaders(); });
    }
    ~UnwrittenFifo() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    // Whether a reader was found waiting for a writer.
    bool releasedAReader() const {
        std::lock_guard lock(mutex_);
        return released_;
    }

private:
    // Long enough for any reader that does not wait to be done with the FIFO.
    static constexpr std::chrono::seconds kPatience{5};

    void releaseWaitingReaders() {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!stopping_) {
            if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) return;
            // Opening the write end without blocking succeeds only while a reader has it open.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released_ = true;
                ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
        }
    }

    std::filesystem::path path_;
    std::thread watcher_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool released_ = false;
};

// A symbolic link at `path` to /dev/zero, which reads as zeros without end.
inline void linkToEndlessDevice(const std::filesystem::path& path) {
    std::filesystem::create_symlink("/dev/zero", path);
}

}  // namespace qv::testing
