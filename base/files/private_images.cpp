/*
 * Keeps images in a 0700 runtime folder owned by the effective user. folder() creates or checks
 * that folder on every call. freshName and writeNew both call it and then try up to 16 random
 * names. freshName only checks that a name is unused. writeNew creates the file exclusively,
 * writes it, and removes it again if writing fails.
 */
#include "base/files/private_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "base/files/app_folders.h"
#include "base/files/file_error_p.h"

namespace qv::PrivateImages {

namespace fs = std::filesystem;

namespace {

using files_detail::fail;

std::string randomName(std::string_view prefix) {
    // One generator per thread, seeded once, so concurrent callers share no generator state.
    static thread_local std::mt19937 generator{std::random_device{}()};
    char digits[9];
    // Eight digits hold a 32-bit value, e.g. 0x00ABCDEF gives "00ABCDEF"; the ninth byte holds the
    // NUL.
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(generator()));
    return std::string(prefix) + digits + ".png";
}

// Names are random, so a taken one is only retried a few times before something is wrong.
constexpr int kNameAttempts = 16;

}  // namespace

fs::path folder() {
    const fs::path path = AppFolders::runtimeFolder();
    std::error_code error;
    // Only the parents go through create_directories; the last folder itself is made by mkdir with
    // mode 0700.
    fs::create_directories(path.parent_path(), error);
    if (error)
        fail(error.value(), "Could not create the folder", path.parent_path());
    // An existing entry is accepted here because the lstat below checks whatever is there.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        fail(errno, "Could not create the folder", path);
    struct stat status {};
    // lstat rather than stat, so a symbolic link reports itself and is refused as not a folder.
    if (::lstat(path.c_str(), &status) != 0)
        fail(errno, "Could not read the folder", path);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        fail(EPERM, "Refusing a temporary folder that is not the user's own", path);
    // Only a folder whose permission bits differ from 0700 is changed.
    if ((status.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        fail(errno, "Could not make the folder private", path);
    return path;
}

fs::path freshName(std::string_view prefix) {
    const fs::path base = folder();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path candidate = base / randomName(prefix);
        struct stat status {};
        // Only a name that lstat reports absent is taken; any other result moves on to the next
        // name.
        if (::lstat(candidate.c_str(), &status) != 0 && errno == ENOENT)
            return candidate;
    }
    fail(EEXIST, "Could not find a free file name in", base);
}

fs::path writeNew(std::string_view prefix, std::span<const std::uint8_t> bytes) {
    const fs::path base = folder();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path file = base / randomName(prefix);
        // O_EXCL fails on any existing entry and O_NOFOLLOW on a link, so only a newly made file
        // is written. EEXIST alone moves on to the next name.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno, "Could not create", file);
        }
        std::span<const std::uint8_t> rest = bytes;
        int writeError = 0;
        while (!rest.empty()) {
            // write may take only part of the bytes; the loop resumes from what remains and
            // retries a call that was interrupted.
            const ssize_t written = ::write(fd, rest.data(), rest.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                writeError = errno;
                break;
            }
            rest = rest.subspan(static_cast<std::size_t>(written));
        }
        // A close error counts only when every write succeeded, so the first error is the one
        // reported.
        if (::close(fd) != 0 && writeError == 0)
            writeError = errno;
        if (writeError != 0) {
            ::unlink(file.c_str());
            fail(writeError, "Could not write", file);
        }
        return file;
    }
    fail(EEXIST, "Could not find a free file name in", base);
}

}  // namespace qv::PrivateImages
