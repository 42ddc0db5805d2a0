#include "services/batch/batch_runner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "services/batch/batch_run_p.h"
#include "base/files/atomic_file.h"
#include "base/files/regular_file.h"

namespace qv::BatchRunner {
namespace {

// Larger than any manifest of a real folder; a file beyond it is no manifest of ours.
constexpr std::size_t kMaxManifestBytes = std::size_t(256) << 20;

// An exclusive lock on the manifest's lock file, held while the manifest is read, merged and
// replaced; the kernel drops it when the process ends.
class ManifestLock {
  public:
    explicit ManifestLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "Could not open the manifest lock " + path);
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                const int error = errno;
                ::close(fd_);
                throw std::system_error(error, std::generic_category(), "Could not lock the manifest " + path);
            }
    }
    ~ManifestLock() { ::close(fd_); }
    ManifestLock(const ManifestLock&) = delete;
    ManifestLock& operator=(const ManifestLock&) = delete;

  private:
    int fd_ = -1;
};

std::vector<BatchManifestItem> readManifestItems(const std::filesystem::path& file) {
    try {
        return nlohmann::json::parse(Files::readRegularFile(file, kMaxManifestBytes)).get<BatchManifest>().items;
    } catch (const std::exception&) {
        return {};
    }
}

// A relative path as the manifest file holds it: a name that is not UTF-8 comes back from the
// file with U+FFFD in place of its stray bytes, and must still meet the item it was written for.
std::string asWritten(const std::string& relativePath) {
    return nlohmann::json::parse(encodeBatchFile(nlohmann::json(relativePath))).get<std::string>();
}

std::vector<BatchManifestItem> mergedItems(const std::vector<BatchManifestItem>& kept,
                                           const std::vector<BatchManifestItem>& written) {
    std::vector<std::pair<std::string, const BatchManifestItem*>> keyed;
    std::set<std::string> replaced;
    for (const BatchManifestItem& item : written) {
        keyed.emplace_back(asWritten(item.relativePath), &item);
        replaced.insert(keyed.back().first);
    }
    for (const BatchManifestItem& item : kept)
        if (!replaced.contains(item.relativePath))
            keyed.emplace_back(item.relativePath, &item);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BatchManifestItem> merged;
    merged.reserve(keyed.size());
    for (const auto& [key, item] : keyed) merged.push_back(*item);
    return merged;
}

}  // namespace

BatchRunSummary run(const BatchJobOptions& options, const EngineFactory& engineFactory, const EventSink& onEvent,
                    RunSignals signals) {
    return BatchRun(normalisedJobOptions(options), engineFactory, onEvent, std::move(signals)).execute();
}

BatchManifest writeManifest(const BatchManifest& manifest, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const ManifestLock held(file.string() + ".lock");
    BatchManifest merged = manifest;
    merged.items = mergedItems(readManifestItems(file), manifest.items);
    const auto count = [&](const char* status) {
        return std::int64_t(std::count_if(merged.items.begin(), merged.items.end(),
                                          [&](const BatchManifestItem& item) { return item.status == status; }));
    };
    merged.totalFiles = std::int64_t(merged.items.size());
    merged.processed = count("processed");
    merged.skipped = count("skipped");
    merged.failed = count("failed");
    merged.viaDaemon = std::any_of(merged.items.begin(), merged.items.end(),
                                   [](const BatchManifestItem& item) { return item.viaDaemon; });
    Files::writeFileAtomically(file, encodeBatchFile(nlohmann::json(merged)));
    return merged;
}

std::filesystem::path manifestURL(const BatchJobOptions& options) {
    return options.reportURL ? *options.reportURL : options.outputDir / kManifestFileName;
}

}  // namespace qv::BatchRunner
