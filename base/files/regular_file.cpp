/*
 * Opens a file without blocking on a FIFO, optionally refusing a final symbolic link. It then
 * checks with fstat on that same descriptor that the file is regular before anything reads it.
 * Refusals are error codes in a category of their own, converted through make_error_code, so they
 * travel in the same std::system_error as system errors. readAll reads with pread from offset 0 up
 * to a byte limit. The limit is checked against the size fstat saw and again while reading.
 */
#include "base/files/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv::Files {
namespace {

namespace fs = std::filesystem;

class RefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "file refusal"; }
    std::string message(int value) const override {
        // Values outside the enumeration fall through to the generic "Refused".
        switch (FileRefusal(value)) {
            case FileRefusal::notRegular: return "Not a regular file";
            case FileRefusal::symbolicLink: return "Is a symbolic link";
        }
        return "Refused";
    }
};

[[noreturn]] void fail(std::error_code code, const fs::path& path, const std::string& detail = "") {
    // system_error appends ": " and the code's message, e.g. "Could not read /a/b: Is a symbolic
    // link".
    throw std::system_error(code, "Could not read " + path.string() + detail);
}

std::error_code lastError() { return {errno, std::generic_category()}; }

// O_NONBLOCK lets a FIFO open without a writer; O_NOCTTY keeps a terminal from becoming ours.
int openFlags(Links links) {
    return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
}

// With O_NOFOLLOW, ELOOP means the name itself is a link.
std::error_code openError(Links links) {
    if (errno == ELOOP && links == Links::refuse) return FileRefusal::symbolicLink;
    return lastError();
}

}  // namespace

const std::error_category& fileRefusalCategory() {
    // A single instance, so every code built with this category compares equal by category.
    static const RefusalCategory category;
    return category;
}

std::error_code make_error_code(FileRefusal refusal) { return {int(refusal), fileRefusalCategory()}; }

RegularFile RegularFile::open(const fs::path& path, Links links) {
    const int fd = ::open(path.c_str(), openFlags(links));
    if (fd < 0) fail(openError(links), path);
    return RegularFile(fd, path);
}

RegularFile RegularFile::openAt(int folderFd, const std::string& name, Links links, const fs::path& path) {
    const int fd = ::openat(folderFd, name.c_str(), openFlags(links));
    if (fd < 0) fail(openError(links), path);
    return RegularFile(fd, path);
}

RegularFile::RegularFile(int fd, const fs::path& path) : fd_(fd), path_(path) {
    std::error_code refusal;
    // The check runs on the open descriptor, so a name swapped after opening cannot change what is
    // read.
    if (::fstat(fd_, &status_) != 0) refusal = lastError();
    else if (S_ISDIR(status_.st_mode)) refusal = {EISDIR, std::generic_category()};
    else if (!S_ISREG(status_.st_mode)) refusal = FileRefusal::notRegular;
    if (refusal) {
        ::close(fd_);
        fail(refusal, path_);
    }
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), status_(other.status_) {
    // -1 tells the moved-from object's destructor that there is nothing to close.
    other.fd_ = -1;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RegularFile::readAll(std::size_t maxBytes) const {
    const auto tooLarge = [&] {
        fail({EFBIG, std::generic_category()}, path_, " (more than " + std::to_string(maxBytes) + " bytes)");
    };
    // Rejects by the size fstat saw before any read, e.g. a 150-byte file with maxBytes 100.
    if (std::uintmax_t(status_.st_size) > maxBytes) tooLarge();
    std::string text;
    text.reserve(std::size_t(status_.st_size));
    char buffer[64 * 1024];
    for (;;) {
        // Reading at the count taken so far needs no file position, which lets this method stay
        // const; a result of 0 is end of file.
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, off_t(text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(lastError(), path_);
        if (got == 0) return text;
        // This also catches a file that grew past the limit after fstat.
        if (text.size() + std::size_t(got) > maxBytes) tooLarge();
        text.append(buffer, std::size_t(got));
    }
}

std::string readRegularFile(const fs::path& path, std::size_t maxBytes, Links links) {
    return RegularFile::open(path, links).readAll(maxBytes);
}

}  // namespace qv::Files
