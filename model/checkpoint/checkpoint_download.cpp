#include "model/checkpoint/checkpoint_download.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/encoding/sha256.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "model/checkpoint/hub_names.h"
#include "model/checkpoint/part_file.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/checkpoint/runtime_probe.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using Kind = HubCheckpointError::Kind;

// A listing is a few kilobytes; a larger answer is not one.
constexpr std::size_t kMaxListingBytes = 16u << 20;
// Events while a body arrives come at most this often.
constexpr std::chrono::milliseconds kProgressInterval{150};
const std::string kLockFileName = ".quorvel-download.lock";

// ---- listing ------------------------------------------------------------------------------

std::string listingURL(const HubSession& session, const std::string& repo, const std::string& revision) {
    return session.baseURL() + "/api/models/" + repo + "/tree/" + revision + "?recursive=false";
}

// Letters, digits and what a URL path may carry unescaped; everything else is %XX.
std::string percentEncodePath(const std::string& path) {
    static const std::string kAllowed = "-._~!$&'()*+,;=:@/";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || kAllowed.find(char(c)) != std::string::npos) {
            out += char(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

std::string fileURL(const HubSession& session, const std::string& repo, const std::string& revision,
                    const std::string& path) {
    return session.baseURL() + "/" + repo + "/resolve/" + revision + "/" + percentEncodePath(path);
}

bool isSha256(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Relative, and every part a plain name: no "", "." or "..", no NUL.
bool isSafeRepoPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

struct FetchPlan {
    std::vector<RepoTreeFile> files;
    std::int64_t totalBytes = 0;
};

FetchPlan planFetch(const std::vector<RepoTreeFile>& rows) {
    FetchPlan plan;
    for (const RepoTreeFile& row : rows) {
        if (row.type != "file" || row.path.empty() || row.path == ".gitattributes")
            continue;
        if (!isSafeRepoPath(row.path))
            throw HubCheckpointError(Kind::unsafeListing, "The hub listing names an unsafe path: " + row.path);
        if (row.oid && !isPlainFileName(*row.oid))
            throw HubCheckpointError(Kind::unsafeListing, "The hub listing names an unsafe object id for " + row.path);
        plan.totalBytes += row.size.value_or(0);
        plan.files.push_back(row);
    }
    return plan;
}

// The row's object id, or else its path made one file name. "_" and "%" are escaped before "/"
// becomes "_", so two paths never share a blob ("sub/x.json" and "sub_x.json" stay apart).
std::string blobNameOf(const RepoTreeFile& file) {
    if (file.oid)
        return *file.oid;
    std::string name;
    for (const char c : file.path) {
        if (c == '%')
            name += "%25";
        else if (c == '_')
            name += "%5F";
        else
            name += c == '/' ? '_' : c;
    }
    return name;
}

// ---- cache folders ------------------------------------------------------------------------

// The folder at `path`, created when missing; a link or another kind of file there is
// refused, so nothing is ever written through a link.
void ensureRealFolder(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        fs::create_directory(path);
        return;
    }
    if (error)
        throw fs::filesystem_error("Cannot inspect the checkpoint cache", path, error);
    if (status.type() != fs::file_type::directory)
        throw HubCheckpointError(Kind::unsafeCache, "The checkpoint cache folder " + path.string() +
                                                        " is a symbolic link or not a folder.");
}

// Held for the whole download; the kernel drops it when the process ends.
class RepositoryLock {
  public:
    explicit RepositoryLock(const fs::path& repository) {
        const fs::path path = repository / kLockFileName;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw fs::filesystem_error("Cannot open the download lock", path,
                                       std::error_code(errno, std::generic_category()));
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw HubCheckpointError(Kind::downloadInProgress,
                                     "Another download of " + repository.filename().string() + " is running.");
        }
    }
    ~RepositoryLock() { ::close(fd_); }
    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;

  private:
    int fd_ = -1;
};

struct CacheFolders {
    fs::path repository, blobs, refs, snapshot;
};

CacheFolders prepareFolders(const fs::path& repository, const std::string& revision) {
    // The root is the user's choice and may itself be a link; below it nothing may be.
    fs::create_directories(repository.parent_path());
    CacheFolders f{repository, repository / "blobs", repository / "refs", repository / "snapshots" / revision};
    for (const fs::path& folder : {f.repository, f.blobs, f.refs, f.snapshot.parent_path(), f.snapshot})
        ensureRealFolder(folder);
    return f;
}

// The snapshot entry's parent folders, created as real folders.
void prepareEntryParents(const fs::path& snapshot, const std::string& path) {
    fs::path folder = snapshot;
    const fs::path relative = fs::path(path).parent_path();
    for (const fs::path& part : relative) {
        folder /= part;
        ensureRealFolder(folder);
    }
}

void removeIgnoringErrors(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Removes whatever the name itself is (a link, dangling or not, is removed, never what it
// points at).
void removeEntry(const fs::path& path) {
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found)
        fs::remove(path);
}

void writeRefsMain(const fs::path& refs, const std::string& revision) {
    const fs::path path = refs / "main";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    const auto fail = [&] {
        throw fs::filesystem_error("Cannot write the reference", path, std::error_code(errno, std::generic_category()));
    };
    if (fd < 0)
        fail();
    const bool written = ::write(fd, revision.data(), revision.size()) == ssize_t(revision.size());
    if (::close(fd) != 0 || !written)
        fail();
}

// ---- one download -------------------------------------------------------------------------

class Download {
  public:
    Download(MLXModelPrecision precision, const HubSession& session, const CheckpointProgressCallback& onProgress,
             std::stop_token stop)
        : precision_(rawValue(precision)),
          repo_(huggingFaceRepoID(precision)),
          revision_(pinnedRevision(precision)),
          cacheName_(cacheDirectoryName(precision)),
          session_(session),
          onProgress_(onProgress),
          stop_(std::move(stop)) {}

    void run() {
        checkNames();
        plan_ = planFetch(fetchListing());
        const CacheFolders folders = prepareFolders(MLXRuntimeProbe::huggingFaceHubCacheDir() / cacheName_, revision_);
        const RepositoryLock lock(folders.repository);
        for (std::size_t i = 0; i < plan_.files.size(); ++i) {
            if (stop_.stop_requested())
                throw CheckpointDownloadCancelled();
            fetchFile(folders, i);
        }
        writeRefsMain(folders.refs, revision_);
    }

  private:
    // The repository id and revision become URL and path parts.
    void checkNames() const {
        if (!isValidRepoID(repo_) || !isValidRevision(revision_))
            throw HubCheckpointError(Kind::unsafeListing,
                                     "Refusing to download " + repo_ + " at revision " + revision_ + ".");
    }

    std::vector<RepoTreeFile> fetchListing() const {
        const std::string url = listingURL(session_, repo_, revision_);
        HubSession::checkURL(url);
        const auto response = session_.fetch(url, kMaxListingBytes, stop_);
        if (response.status < 200 || response.status > 299)
            throw HubCheckpointError(Kind::manifestFetchFailed, "Failed to fetch HuggingFace manifest for " + repo_ + ".");
        return decodeRepoTree(response.body);
    }

    void fetchFile(const CacheFolders& folders, std::size_t index) {
        const RepoTreeFile& file = plan_.files[index];
        const std::int64_t expected = file.size.value_or(0);
        const fs::path target = folders.snapshot / file.path;
        prepareEntryParents(folders.snapshot, file.path);
        const std::string blobName = blobNameOf(file);
        if (const auto present = presentSize(target); present && (expected == 0 || *present == expected)) {
            // Kept from an earlier run: a later row under the same object id must bring its bytes.
            blobOwners_.try_emplace(blobName, BlobOwner{file.path, {}, target});
            done_ += *present;
            report(index, done_);
            return;
        }
        const fs::path blob = folders.blobs / blobName;
        const fs::path part = folders.blobs / (blobName + ".part");
        const std::string url = fileURL(session_, repo_, revision_, file.path);
        HubSession::checkURL(url);
        report(index, done_);
        const std::uint64_t written = receiveBody(url, file, part, index);
        verify(file, part, written);
        claimBlob(file, blob, part);
        removeIgnoringErrors(blob);
        fs::rename(part, blob);
        linkEntry(target, file.path, blobName);
        done_ += std::max<std::int64_t>(std::int64_t(written), expected);
        report(index, done_, /*fileFinished=*/true);
    }

    // The size of what the snapshot holds at `target`, following links.
    static std::optional<std::int64_t> presentSize(const fs::path& target) {
        std::error_code error;
        const auto size = fs::file_size(target, error);
        if (error)
            return std::nullopt;
        return std::int64_t(size);
    }

    // Streams the body into a fresh part file; on any failure the part file is removed.
    std::uint64_t receiveBody(const std::string& url, const RepoTreeFile& file, const fs::path& part,
                              std::size_t index) {
        std::optional<PartFile> out;
        std::uint64_t received = 0;
        Sha256 digest;
        auto lastReport = std::chrono::steady_clock::now();
        const auto open = [&] {
            if (!out) {
                removeIgnoringErrors(part);
                out.emplace(part);
            }
        };
        try {
            const long status = session_.stream(
                url,
                [&](const char* data, std::size_t size) {
                    // A body past its listed size can never become the blob: the transfer ends
                    // before the piece that passes it is written.
                    received += size;
                    if (file.size && received > std::uint64_t(*file.size))
                        throw mismatch(file, "more than " + std::to_string(*file.size) + " bytes arrived, " +
                                                 std::to_string(*file.size) + " were listed");
                    open();
                    digest.update(data, size);
                    if (!out->append(data, size))
                        return;
                    const auto now = std::chrono::steady_clock::now();
                    if (now - lastReport >= kProgressInterval) {
                        lastReport = now;
                        report(index, done_ + std::int64_t(out->written()));
                    }
                },
                stop_);
            if (status < 200 || status > 299)
                throw HubCheckpointError(Kind::fileDownloadFailed, "Failed downloading " + file.path + " from HuggingFace.");
            open();  // an empty body is an empty file
            out->finish();
        } catch (const HubCheckpointError& e) {
            if (e.kind == Kind::fileDownloadFailed && !out)
                throw;  // the answer was refused before any part file was touched
            discard(out, part);
            throw;
        } catch (...) {
            discard(out, part);
            throw;
        }
        digestHex_ = digest.finishHex();
        return out->written();
    }

    static void discard(std::optional<PartFile>& out, const fs::path& part) {
        if (!out)
            return;
        out.reset();
        removeIgnoringErrors(part);
    }

    // A body shorter or longer than listed, or with another SHA-256, never becomes a blob.
    void verify(const RepoTreeFile& file, const fs::path& part, std::uint64_t written) const {
        std::string problem;
        if (file.size && std::uint64_t(*file.size) != written)
            problem = std::to_string(written) + " bytes arrived, " + std::to_string(*file.size) + " were listed";
        else if (file.sha256 && *file.sha256 != digestHex_)
            problem = "its SHA-256 differs from the listed one";
        if (problem.empty())
            return;
        removeIgnoringErrors(part);
        throw mismatch(file, problem);
    }

    static HubCheckpointError mismatch(const RepoTreeFile& file, const std::string& problem) {
        return HubCheckpointError(Kind::fileMismatch,
                                  "Downloaded " + file.path + " does not match the hub listing: " + problem + ".");
    }

    // Two rows of one listing may name the same blob only for the same bytes: the second must not
    // silently replace what the first one's entry links to.
    void claimBlob(const RepoTreeFile& file, const fs::path& blob, const fs::path& part) {
        const auto [claimed, fresh] =
            blobOwners_.try_emplace(blob.filename().string(), BlobOwner{file.path, digestHex_, {}});
        if (fresh)
            return;
        BlobOwner& owner = claimed->second;
        if (owner.digest.empty()) {
            // An entry kept from an earlier run is hashed only now that another row names its blob;
            // one that does not lead to that blob loses nothing when the blob is replaced.
            std::error_code error;
            if (!fs::equivalent(owner.keptEntry, blob, error)) {
                owner = {file.path, digestHex_, {}};
                return;
            }
            owner.digest = Sha256::fileHex(blob);
        }
        if (owner.digest == digestHex_)
            return;
        removeIgnoringErrors(part);
        throw HubCheckpointError(Kind::fileMismatch, "Downloaded " + file.path + " differs from " + owner.path +
                                                         ", which the hub listing stores under the same object id.");
    }

    // A relative link from the snapshot entry to its blob, replacing whatever was there
    // (a dangling link included).
    static void linkEntry(const fs::path& target, const std::string& path, const std::string& blobName) {
        removeEntry(target);
        std::string up = "../../";
        for (char c : path) {
            if (c == '/')
                up += "../";
        }
        fs::create_symlink(up + "blobs/" + blobName, target);
    }

    void report(std::size_t index, std::int64_t downloaded, bool fileFinished = false) const {
        if (!onProgress_)
            return;
        const double percent = plan_.totalBytes < 1 ? (fileFinished ? 100.0 : 0.0)
                                                     : downloadPercent(downloaded, plan_.totalBytes);
        onProgress_(CheckpointDownloadProgress{precision_, plan_.files[index].path, std::int64_t(index) + 1,
                                               std::int64_t(plan_.files.size()), downloaded, plan_.totalBytes,
                                               percent});
    }

    const std::string precision_, repo_, revision_, cacheName_;
    const HubSession& session_;
    const CheckpointProgressCallback& onProgress_;
    std::stop_token stop_;
    FetchPlan plan_;
    std::int64_t done_ = 0;
    std::string digestHex_;
    struct BlobOwner {
        std::string path;
        std::string digest;   // empty for an entry kept from an earlier run until it is hashed
        fs::path keptEntry;   // that entry
    };
    // The blobs this download wrote or found kept, with the first row that wrote or kept each.
    std::map<std::string, BlobOwner> blobOwners_;
};

}  // namespace

void to_json(nlohmann::ordered_json& j, const CheckpointDownloadProgress& p) {
    RecordJSON::write(j, p);
}

void from_json(const nlohmann::json& j, CheckpointDownloadProgress& p) {
    RecordJSON::read(j, p, JSONRecordFamily("CheckpointDownloadProgress"));
}

double downloadPercent(std::int64_t downloadedBytes, std::int64_t totalBytes) {
    if (totalBytes < 1)
        return 0;
    return std::round(double(downloadedBytes) / double(totalBytes) * 1000.0) / 10.0;
}

std::vector<RepoTreeFile> decodeRepoTree(const std::string& body) {
    const nlohmann::json rows = nlohmann::json::parse(body);
    if (!rows.is_array())
        throw JSONRecordError("The hub listing must be an array of rows");
    const JSONRecordFamily family("The hub listing");
    std::vector<RepoTreeFile> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RecordPlace place{.record = "RepoTreeFile", .path = "[" + std::to_string(i) + "]"};
        RepoTreeFile row = RecordJSON::decode<RepoTreeFile>(rows[i], family, place);
        if (row.size && *row.size < 0)
            throw JSONRecordError("The hub listing gives " + row.path + " a negative size");
        if (rows[i].contains("lfs") && rows[i]["lfs"].is_object()) {
            const RecordPlace lfsPlace{.record = "lfs", .path = place.path + ".lfs"};
            const RecordReader<nlohmann::json> lfs(rows[i]["lfs"], family, lfsPlace);
            std::string contentDigest;
            if (lfs.has("oid"))
                lfs.read("oid", contentDigest);
            if (isSha256(contentDigest))
                row.sha256 = contentDigest;
        }
        out.push_back(std::move(row));
    }
    return out;
}

void HubCheckpointManager::download(MLXModelPrecision precision, const HubSession& session,
                                    const CheckpointProgressCallback& onProgress, std::stop_token stop) {
    Download(precision, session, onProgress, std::move(stop)).run();
}

}  // namespace qv::model
