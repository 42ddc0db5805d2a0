/*
 * Writes a file by filling a uniquely named hidden temporary in the target's folder and then
 * renaming it over the target, so the target holds either its earlier content or all of the new
 * bytes. writeAll loops over partial writes, defaultFileMode gives the temporary the permissions
 * an ordinary new file would get, and fail turns an errno into a std::system_error naming the
 * path.
 */
#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace qv::Files {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int error, const std::string& what, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

mode_t defaultFileMode() {
    // The umask can only be read by setting it, so it is set to zero and restored at once; a mask
    // of 022, for example, gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void writeAll(int fd, std::string_view bytes, const fs::path& target) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // An interrupted call is retried, and a short write only drops the bytes already
            // written before looping.
            if (errno == EINTR)
                continue;
            fail(errno, "Could not write", target);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

void writeFileAtomically(const fs::path& path, std::string_view bytes) {
    // A path that names a folder can never become the file; nothing is created for it.
    std::error_code error;
    if (!path.has_filename() || fs::is_directory(path, error))
        fail(EISDIR, "Could not write", path);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::create_directories(folder, error);
    if (error)
        fail(error.value(), "Could not create the folder", folder);

    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the six X's in place and creates the file private to its owner, hence the
    // fchmod below.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail(errno, "Could not create a temporary file in", folder);
    try {
        if (::fchmod(fd, defaultFileMode()) != 0)
            fail(errno, "Could not write", path);
        writeAll(fd, bytes, path);
        // The data is flushed before the rename makes it visible under the target's name.
        if (::fsync(fd) != 0)
            fail(errno, "Could not write", path);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        // errno is saved first because unlink may overwrite it.
        const int closeError = errno;
        ::unlink(temporary.c_str());
        fail(closeError, "Could not write", path);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        fail(renameError, "Could not replace", path);
    }
}

}  // namespace qv::Files
