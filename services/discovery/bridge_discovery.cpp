/*
 * Publishes, reads and removes the bridge's discovery record, a JSON file in a folder of the
 * effective user. Each entry point first opens the parent folder as a descriptor, refusing a final
 * symbolic link or a folder owned by someone else, and then works on the bare file name relative
 * to that descriptor, so the checks and the file operations concern the same folder. Writing goes
 * through a fresh temporary file that is synced and renamed over the record. Reading and removing
 * share readOwnedFile and parseRecord, and reading adds the port, pid and address checks in
 * trustedRecord.
 */
#include "services/discovery/bridge_discovery.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/files/home_folder.h"
#include "base/files/regular_file.h"
#include "base/json/pretty_json.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {
namespace fs = std::filesystem;

void to_json(nlohmann::json& j, const BridgeDiscoveryInfo& info) {
    RecordJSON::write(j, info);
}

// Reading goes through libraryRecords(), under which every key is required, so a record missing
// one, such as version, fails to parse.
void from_json(const nlohmann::json& j, BridgeDiscoveryInfo& info) {
    RecordJSON::read(j, info, libraryRecords());
}

namespace BridgeDiscovery {
namespace {

// Used both for folders mkdir creates and for narrowing an existing folder: owner read, write and
// search only.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
// The token inside is an access right: a record anyone else may read or change is not trusted.
constexpr mode_t kGroupAndOtherBits = 0077;
// Ports are accepted only in 1..kHighestPort; 0 and 65536 are refused.
constexpr std::int64_t kHighestPort = 65535;
// A discovery record is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// The caller passes errno as an argument, so its value is captured before anything else can change
// it; the message ends with the path.
[[noreturn]] void fail(int error, const std::string& what, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Closes what it holds when destroyed; a moved-from object holds -1 and closes nothing.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Opens the folder without following a final symbolic link; it must be ours.
int openOwnedFolder(const fs::path& folder) {
    // O_NOFOLLOW refuses a link only in the last component; folders above it are followed as
    // usual.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    // Ownership is checked on the open descriptor, so it describes the very folder later used with
    // openat and friends. errno is set to EPERM after close so the caller reports the refusal, not
    // close's result.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

void makeFolderChain(const fs::path& folder) {
    // Recurses up to the first existing ancestor and creates each missing level from the top down;
    // an existing folder is left as it is here and judged afterwards by openOwnedFolder.
    if (folder.empty() || fs::exists(folder))
        return;
    makeFolderChain(folder.parent_path());
    // EEXIST is accepted because another process may create the folder between the exists check
    // and mkdir.
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        fail(errno, "Could not create the folder", folder);
}

FileDescriptor preparePrivateFolder(const fs::path& folder) {
    makeFolderChain(folder);
    FileDescriptor fd(openOwnedFolder(folder));
    if (!fd.valid())
        fail(errno, "Refusing a discovery folder that is not a folder of this user:", folder);
    // Narrowing is needed even for a folder just made, since mkdir's mode is reduced by the umask,
    // and for one that existed, which makeFolderChain leaves alone.
    if (::fchmod(fd.get(), kPrivateFolderMode) != 0)
        fail(errno, "Could not restrict the folder", folder);
    return fd;
}

// The random nonce keeps concurrent writers off one temporary name; if getrandom fails or returns
// short, the pid serves instead. Example: bridge.json with nonce 42 becomes .bridge.json.42.tmp.
std::string temporaryName(const fs::path& file) {
    unsigned long long nonce = 0;
    if (::getrandom(&nonce, sizeof nonce, 0) != sizeof nonce)
        nonce = static_cast<unsigned long long>(::getpid());
    return "." + file.filename().string() + "." + std::to_string(nonce) + ".tmp";
}

void writeAll(int fd, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        // write may store fewer bytes than asked; the loop resumes after what was written and
        // retries after a signal interruption.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Could not write", file);
        }
        bytes.remove_prefix(std::size_t(written));
    }
}

std::optional<std::string> readOwnedFile(int folderFd, const fs::path& file) {
    try {
        const auto opened = Files::RegularFile::openAt(folderFd, file.filename().string(), Files::Links::refuse, file);
        const struct stat& info = opened.status();
        // Any group or other bit refuses the file: mode 0640 gives 0640 & 0077 = 040, not zero.
        if (info.st_uid != ::geteuid() || (info.st_mode & kGroupAndOtherBits) != 0)
            return std::nullopt;
        return opened.readAll(kMaxRecordBytes);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::optional<BridgeDiscoveryInfo> parseRecord(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    try {
        // A missing or ill-typed key throws a nlohmann::json exception, which becomes nothing
        // here.
        return nlohmann::json::parse(*text).get<BridgeDiscoveryInfo>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// A process of this user still runs under the pid; /proc names its effective owner.
bool isLiveProcessOfThisUser(std::int32_t pid) {
    // Zero and negative pids are refused before they reach /proc.
    if (pid <= 0)
        return false;
    struct stat info {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

// Clients never go where the file's url points: only to the loopback port it names, so a
// planted record cannot send the token to another host.
std::optional<BridgeDiscoveryInfo> trustedRecord(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // The port must be a JSON integer in the raw text, checked before the typed read, so 8123.5 or
    // "8123" are turned away here.
    if (!json.is_object() || !json.contains("port") || !json["port"].is_number_integer())
        return std::nullopt;
    auto record = parseRecord(text);
    if (!record || record->port < 1 || record->port > kHighestPort || !isLiveProcessOfThisUser(record->pid))
        return std::nullopt;
    record->url = loopbackURL(record->port);
    return record;
}

}  // namespace

std::string loopbackURL(std::int64_t port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

fs::path defaultBridgeFileURL() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && fs::path(runtime).is_absolute())
        return fs::path(runtime) / "quorvel" / "bridge.json";
    return HomeFolder::path() / ".local" / "share" / "quorvel" / "bridge.json";
}

void writeBridgeFile(const fs::path& file, const BridgeDiscoveryInfo& info) {
    // A bare file name has an empty parent path, so the current folder stands in.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FileDescriptor folderFd = preparePrivateFolder(folder);
    const std::string text = PrettyJSON::write(nlohmann::json(info)) + "\n";
    const std::string temporary = temporaryName(file);
    // O_EXCL with O_NOFOLLOW makes creation fail instead of reusing any entry or link already
    // under that name.
    const int fd = ::openat(folderFd.get(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0)
        fail(errno, "Could not create a temporary file in", folder);
    // Before the rename, any failure removes the temporary file so no stray .tmp stays in the
    // folder; the descriptor is closed during unwinding, before the rethrow.
    try {
        FileDescriptor owned(fd);
        writeAll(fd, text, file);
        if (::fsync(fd) != 0)
            fail(errno, "Could not write", file);
    } catch (...) {
        ::unlinkat(folderFd.get(), temporary.c_str(), 0);
        throw;
    }
    // renameat replaces the record in one step, so a reader sees either the old file or the whole
    // new one, never a partial write.
    if (::renameat(folderFd.get(), temporary.c_str(), folderFd.get(), file.filename().c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folderFd.get(), temporary.c_str(), 0);
        fail(error, "Could not replace", file);
    }
    ::fsync(folderFd.get());
}

std::optional<BridgeDiscoveryInfo> readBridgeFile(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FileDescriptor folderFd(openOwnedFolder(folder));
    if (!folderFd.valid())
        return std::nullopt;
    return trustedRecord(readOwnedFile(folderFd.get(), file));
}

bool removeBridgeFileIfOwned(const fs::path& file, std::int32_t pid, const std::string& token) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FileDescriptor folderFd(openOwnedFolder(folder));
    if (!folderFd.valid())
        return false;
    // Uses parseRecord, not trustedRecord: only the pid and token decide, without the port or
    // live-process checks.
    const auto record = parseRecord(readOwnedFile(folderFd.get(), file));
    if (!record || record->pid != pid || record->token != token)
        return false;
    return ::unlinkat(folderFd.get(), file.filename().c_str(), 0) == 0;
}

}  // namespace BridgeDiscovery
}  // namespace qv
