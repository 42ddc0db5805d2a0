#include "base/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "base/files/file_error_p.h"

namespace qv::Files {
namespace fs = std::filesystem;

namespace {

using files_detail::fail;

// The process's umask, read without changing it: setting it to learn it would let a file or
// folder made by another thread in between escape it.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return mode_t(std::stoul(line.substr(6), nullptr, 8));
    }
    // Without procfs the umask can only be read by setting it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void writeAll(int fd, std::string_view bytes, const fs::path& target) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Could not write", target);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// A replacement keeps the permissions of the file it replaces (a private file stays private); a
// new file gets the usual ones. Set-id bits are not carried over to new content.
mode_t modeForTarget(const fs::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    return 0666 & ~currentUmask();
}

}  // namespace

StagedFile::StagedFile(const fs::path& target, std::string_view bytes) : target_(target) {
    // A path that names a folder can never become the file; nothing is created for it.
    std::error_code error;
    if (!target.has_filename() || fs::is_directory(target, error))
        fail(EISDIR, "Could not write", target);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder, error);
    if (error)
        fail(error.value(), "Could not create the folder", folder);

    // A short name of its own rather than one built from the target's: a target whose name is near
    // the file system's limit could otherwise never be written.
    std::string temporary = (folder / ".qv-staged.XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail(errno, "Could not create a temporary file in", folder);
    try {
        if (::fchmod(fd, modeForTarget(target)) != 0)
            fail(errno, "Could not write", target);
        writeAll(fd, bytes, target);
        if (::fsync(fd) != 0)
            fail(errno, "Could not write", target);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int closeError = errno;
        ::unlink(temporary.c_str());
        fail(closeError, "Could not write", target);
    }
    temporary_ = std::move(temporary);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})) {}

StagedFile::~StagedFile() {
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

void StagedFile::commit() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno, "Could not replace", target_);
    temporary_.clear();
}

void writeFileAtomically(const fs::path& path, std::string_view bytes) {
    StagedFile(path, bytes).commit();
}

}  // namespace qv::Files
