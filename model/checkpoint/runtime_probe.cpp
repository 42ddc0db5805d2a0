/*
 * Finds a usable checkpoint folder in the hub cache without writing anything. The cache root comes
 * from HF_HOME or the home folder, a repository's candidate snapshots are listed in priority
 * order, and each candidate is tested for the config, tokenizer and weight files. Registry lookups
 * and id checks come before any disk access, and a failure anywhere yields no path rather than an
 * error. summary pairs the per-precision results with the machine's physical memory.
 */
#include "model/checkpoint/runtime_probe.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/files/home_folder.h"
#include "base/files/regular_file.h"
#include "model/checkpoint/hub_names.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/weights/checkpoint_files.h"

namespace qv::model {
namespace MLXRuntimeProbe {
namespace {

namespace fs = std::filesystem;

const std::string kIndexName = "model.safetensors.index.json";
const std::string kShardSuffix = ".safetensors";
// "refs/main" holds one revision; anything longer is not one.
constexpr std::size_t kMaxRefBytes = 4096;

// Errors such as a denied permission read as absent; since exists follows links, a dangling link
// also reads as absent.
bool existsFollowingLinks(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return "";
    // Example: " abc \n" gives first 1 and last 3, so substr(1, 3) is "abc".
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// Any std::system_error from the read becomes nullopt, so an unreadable index or ref counts as
// absent.
std::optional<std::string> readSmallFile(const fs::path& path, std::size_t limit) {
    try {
        return Files::readRegularFile(path, limit, Files::Links::follow);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

bool isPlainShardName(const std::string& name) {
    // Example: "model-00001-of-00002.safetensors" passes; ".safetensors" alone fails on length,
    // and "sub/x.safetensors" fails on the slash, so lookups stay inside the snapshot folder.
    return name.size() > kShardSuffix.size() && name.compare(name.size() - kShardSuffix.size(), kShardSuffix.size(), kShardSuffix) == 0 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The distinct shard names of a usable index, or nothing when the index is absent or
// unusable (then the single-file rule applies).
std::optional<std::set<std::string>> indexedShards(const fs::path& folder) {
    const auto text = readSmallFile(folder / kIndexName, kMaxSafetensorsIndexBytes);
    if (!text)
        return std::nullopt;
    // Parsing without exceptions gives a discarded value on bad JSON. That value is not an object,
    // so malformed text falls back to the single-file rule.
    const nlohmann::json index = nlohmann::json::parse(*text, nullptr, false);
    if (!index.is_object())
        return std::nullopt;
    const auto map = index.find("weight_map");
    if (map == index.end() || !map->is_object() || map->empty())
        return std::nullopt;
    std::set<std::string> shards;
    for (const auto& file : *map) {
        // One non-string value makes the whole index unusable instead of skipping that entry.
        if (!file.is_string())
            return std::nullopt;
        // The set collapses the many tensors that share a shard into one existence check per file.
        shards.insert(file.get<std::string>());
    }
    return shards;
}

// The revision "refs/main" names, when it holds one.
std::optional<std::string> referencedRevision(const fs::path& repository) {
    const auto text = readSmallFile(repository / "refs" / "main", kMaxRefBytes);
    if (!text)
        return std::nullopt;
    std::string revision = trimmed(*text);
    // A malformed ref is ignored rather than joined into a path.
    if (!isValidRevision(revision))
        return std::nullopt;
    return revision;
}

std::vector<fs::path> candidateSnapshots(const fs::path& repository, const std::string& pinnedRevision) {
    const fs::path snapshots = repository / "snapshots";
    std::vector<fs::path> candidates;
    // An invalid pinned revision is skipped; the ref and the listing still supply candidates.
    if (isValidRevision(pinnedRevision))
        candidates.push_back(snapshots / pinnedRevision);
    if (auto referenced = referencedRevision(repository))
        candidates.push_back(snapshots / *referenced);
    std::error_code error;
    // A listing error, including a missing "snapshots" folder, just ends the scan with the
    // candidates gathered so far.
    for (fs::directory_iterator it(snapshots, error), end; !error && it != end; it.increment(error)) {
        // Hidden names are skipped. The listing may repeat the two named candidates above;
        // resolveCompleteSnapshot drops the repeats.
        if (it->path().filename().string().rfind('.', 0) != 0)
            candidates.push_back(it->path());
    }
    return candidates;
}

}  // namespace

fs::path huggingFaceHubCacheDir() {
    if (const char* home = std::getenv("HF_HOME"); home && *home)
        return fs::path(home) / "hub";
    return HomeFolder::path() / ".cache" / "huggingface" / "hub";
}

std::optional<fs::path> resolveCompleteSnapshot(const std::string& cacheDirectoryName,
                                                const std::string& pinnedRevision) {
    // The name is joined under the cache root, so an empty name, ".", "..", or a name with a slash
    // or NUL is refused before any path is built.
    if (cacheDirectoryName.empty() || cacheDirectoryName == "." || cacheDirectoryName == ".." ||
        cacheDirectoryName.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return std::nullopt;
    const fs::path repository = huggingFaceHubCacheDir() / cacheDirectoryName;
    std::set<fs::path> tried;
    for (const fs::path& candidate : candidateSnapshots(repository, pinnedRevision)) {
        // Example: when the pinned revision and the ref name the same folder, it appears twice in
        // the list; the second insert fails, so the folder is tested once.
        if (tried.insert(candidate).second && isSnapshotComplete(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> resolveCompleteSnapshot(MLXModelPrecision precision) {
    // The id is checked before the folder name is derived from it, so an id of another form never
    // reaches the file system.
    if (!isValidRepoID(huggingFaceRepoID(precision)))
        return std::nullopt;
    return resolveCompleteSnapshot(cacheDirectoryName(precision), pinnedRevision(precision));
}

std::optional<fs::path> resolveCompleteSnapshot(const ModelRegistryEntry& entry) {
    if (entry.hfRepo.empty() || entry.revision.empty() || !isValidRepoID(entry.hfRepo))
        return std::nullopt;
    return resolveCompleteSnapshot(entry.cacheDirectoryName(), entry.revision);
}

bool isSnapshotComplete(const fs::path& folder) {
    if (!existsFollowingLinks(folder / "config.json") || !existsFollowingLinks(folder / "tokenizer.json"))
        return false;
    // A usable index decides on its own; the single-file names are not consulted even when they
    // are present.
    if (const auto shards = indexedShards(folder)) {
        for (const std::string& shard : *shards) {
            if (!isPlainShardName(shard) || !existsFollowingLinks(folder / shard))
                return false;
        }
        return true;
    }
    return existsFollowingLinks(folder / "model-00001-of-000001.safetensors") || existsFollowingLinks(folder / "model.safetensors");
}

MLXCheckpointStatus inspectCheckpoint(MLXModelPrecision precision) {
    auto path = resolveCompleteSnapshot(precision);
    return {precision, huggingFaceRepoID(precision), path.has_value(), std::move(path)};
}

ModelRegistryCheckpointStatus inspectCheckpoint(const ModelRegistryEntry& entry) {
    auto path = resolveCompleteSnapshot(entry);
    return {entry, path.has_value(), std::move(path)};
}

// Example: 1.5 GiB in bytes divides to 1.5, which llround takes to 2.
std::int64_t roundedGibibytes(std::uint64_t bytes) { return std::int64_t(std::llround(double(bytes) / double(1ull << 30))); }

MLXSystemSummary summary() {
    MLXSystemSummary s;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when a value is unknown, so either value not being positive leaves the
    // memory at 0.
    if (pages > 0 && pageSize > 0)
        s.unifiedMemoryGB = roundedGibibytes(std::uint64_t(pages) * std::uint64_t(pageSize));
    for (MLXModelPrecision p : kAllPrecisions) s.checkpoints.push_back(inspectCheckpoint(p));
    return s;
}

}  // namespace MLXRuntimeProbe
}  // namespace qv::model
