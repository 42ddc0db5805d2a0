#include "services/batch/file_settling.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace qv::BatchRunner {
namespace {

namespace fs = std::filesystem;

// Ten delays of the command line's 250 ms give a copy 2.5 s to finish.
constexpr int kStabilityPolls = 10;

std::optional<std::int64_t> sizeOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return std::int64_t(info.st_size);
}

// A read lease is granted only while no process has the file open for writing, so it tells a
// copy paused between two pieces from a finished one. Where no lease can be taken (a file of
// another user, a file system without leases) only the size rule is left.
bool isOpenForWriting(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool leased = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    const bool writerHoldsIt = !leased && errno == EAGAIN;
    if (leased)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return writerHoldsIt;
}

}  // namespace

bool sleepFor(std::uint64_t ms, std::stop_token stop) {
    // Beyond about 292 years of nanoseconds the steady clock overflows; nobody waits that long.
    constexpr std::uint64_t kLongestMs = std::uint64_t(std::numeric_limits<std::int64_t>::max() / 1'000'000) / 2;
    const auto wait = std::chrono::milliseconds(std::int64_t(std::min(ms, kLongestMs)));
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, wait, [] { return false; });
    return !stop.stop_requested();
}

bool waitForFileStability(const fs::path& file, std::uint64_t delayMs, std::stop_token stop) {
    if (delayMs == 0) {
        std::error_code error;
        return fs::exists(file, error);
    }
    std::optional<std::int64_t> previous;
    for (int poll = 0; poll < kStabilityPolls; ++poll) {
        if (stop.stop_requested())
            return false;
        const auto size = sizeOf(file);
        if (!size)
            return false;
        if (previous && *size >= 1 && *size == *previous && !isOpenForWriting(file))
            return true;
        previous = size;
        sleepFor(delayMs, stop);
    }
    if (stop.stop_requested())
        return false;
    const auto last = sizeOf(file);
    return last && *last == *previous && !isOpenForWriting(file);
}

std::optional<FileFingerprint> fingerprint(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return FileFingerprint{std::uintmax_t(info.st_size),
                           std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace qv::BatchRunner
