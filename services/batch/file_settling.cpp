#include "services/batch/file_settling.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace qv::BatchRunner {
namespace {

namespace fs = std::filesystem;

// Memory stays flat however large the image.
constexpr std::size_t kDigestChunkBytes = 64 * 1024;
// Ten delays of the command line's 250 ms give a copy 2.5 s to finish.
constexpr int kStabilityPolls = 10;

[[noreturn]] void fail(int error, const std::string& what, const fs::path& file) {
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            fail(errno, "Could not open", file);
    }
    ~ReadOnlyFile() { ::close(fd_); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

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

std::string sha256Hex(const fs::path& file) {
    ReadOnlyFile input(file);
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("Could not start a SHA-256 digest.");
    std::vector<unsigned char> chunk(kDigestChunkBytes);
    for (;;) {
        const ssize_t got = ::read(input.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Could not read", file);
        }
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), chunk.data(), std::size_t(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    hex.reserve(length * 2);
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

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
