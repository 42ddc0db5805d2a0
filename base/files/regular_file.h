#pragma once
// Reading back the program's own files (digest caches, benchmark checkpoints, the bridge's
// discovery record, a checkpoint's configuration and tokenizer). Anyone may have put something
// else where such a file belongs: a FIFO would block the reader until a writer comes, a device
// or a link to /dev/zero never ends. So the file is opened without waiting for a writer, must be
// a regular file on the descriptor that was opened (not on a name that could change meanwhile),
// and is read only up to a size that fits its kind. A refused file fails as an unreadable one.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace qv::Files {

// Hub snapshots reach their blobs through links; the program's other files are never links.
enum class Links { follow, refuse };

// The ways a file at the right place is still not one to read; their messages are the
// reasons that follow "Could not read <path>: ".
enum class FileRefusal { notRegular = 1, symbolicLink };
const std::error_category& fileRefusalCategory();
std::error_code make_error_code(FileRefusal refusal);

// A regular file open for reading; closed with the object.
class RegularFile {
public:
    // Opens `path`, or `name` in the open folder `folderFd` (the path is then only named in
    // messages). Throws std::system_error "Could not read <path>: <reason>" when the file is
    // missing or unreadable, is not a regular file, or is a link that `links` refuses.
    static RegularFile open(const std::filesystem::path& path, Links links);
    static RegularFile openAt(int folderFd, const std::string& name, Links links, const std::filesystem::path& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile& operator=(RegularFile&&) = delete;
    ~RegularFile();

    const struct stat& status() const { return status_; }
    // The whole file, at most `maxBytes`; a file that holds more (or grew past that while
    // read) throws std::system_error "Could not read <path> (more than N bytes): File too large".
    std::string readAll(std::size_t maxBytes) const;

private:
    RegularFile(int fd, const std::filesystem::path& path);

    int fd_;
    std::filesystem::path path_;
    struct stat status_ {};
};

// RegularFile::open(path, links).readAll(maxBytes).
std::string readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, Links links = Links::refuse);

}  // namespace qv::Files

template <>
struct std::is_error_code_enum<qv::Files::FileRefusal> : std::true_type {};
