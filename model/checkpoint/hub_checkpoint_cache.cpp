/*
 * Locates each precision's repository folder in the hub cache, removes one precision's cached
 * weights, measures the free space of the cache's volume and assembles the status snapshot front
 * ends show. Whether a precision counts as downloaded is decided by the runtime probe's snapshot
 * resolution; this file only reports its answer.
 */
#include "model/checkpoint/hub_checkpoint_cache.h"

#include <sys/statvfs.h>

#include <cmath>

#include "model/checkpoint/precision_catalogue.h"
#include "model/checkpoint/runtime_probe.h"

namespace qv::model::HubCheckpointManager {

namespace fs = std::filesystem;

fs::path cacheDirectoryURL(MLXModelPrecision precision) {
    return MLXRuntimeProbe::huggingFaceHubCacheDir() / cacheDirectoryName(precision);
}

std::optional<fs::path> resolveCachedSnapshot(MLXModelPrecision precision) {
    return MLXRuntimeProbe::resolveCompleteSnapshot(precision);
}

void deleteCachedWeights(MLXModelPrecision precision) {
    const fs::path root = MLXRuntimeProbe::huggingFaceHubCacheDir();
    const fs::path repository = cacheDirectoryURL(precision);
    // The folder must be a direct child of the cache root with a real name, so the recursive
    // removal below can never reach the root itself or anything outside it.
    if (repository.parent_path() != root || repository.filename().empty() || repository.filename() == ".." ||
        repository.filename() == ".")
        throw fs::filesystem_error("Refusing to delete a folder outside the checkpoint cache", repository,
                                   std::make_error_code(std::errc::invalid_argument));
    std::error_code error;
    const fs::file_status status = fs::symlink_status(repository, error);
    // A missing folder means there is nothing to delete. It is checked before the error because a
    // missing path also sets the error code.
    if (status.type() == fs::file_type::not_found)
        return;
    if (error)
        throw fs::filesystem_error("Cannot inspect the checkpoint folder", repository, error);
    // A link in the repository's place is refused, not removed, so nothing it points at is ever
    // deleted.
    if (fs::is_symlink(status))
        throw fs::filesystem_error("Refusing to delete through a symbolic link", repository,
                                   std::make_error_code(std::errc::too_many_symbolic_link_levels));
    fs::remove_all(repository);
}

// Rounds to two decimals: 1,234,567,890 bytes gives 1.23456789, times 100 is 123.456789, rounded
// to 123, so 1.23.
double decimalGigabytes(std::uint64_t bytes) { return std::round(double(bytes) / 1e9 * 100.0) / 100.0; }

double freeDiskSpaceGB() {
    fs::path folder = MLXRuntimeProbe::huggingFaceHubCacheDir();
    std::error_code error;
    while (!fs::exists(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
    struct statvfs volume {};
    // A volume that cannot be queried reports 0.
    if (::statvfs(folder.c_str(), &volume) != 0)
        return 0;
    // The space an unprivileged user may fill, which is what a download can use.
    return decimalGigabytes(std::uint64_t(volume.f_bavail) * std::uint64_t(volume.f_frsize));
}

ModelsStatusSnapshot modelsStatus(MLXModelPrecision activePrecision, bool modelLoaded) {
    ModelsStatusSnapshot snapshot{rawValue(activePrecision), modelLoaded, freeDiskSpaceGB(), {}};
    for (MLXModelPrecision p : kAllPrecisions) {
        const auto path = resolveCachedSnapshot(p);
        // Models follow the order of kAllPrecisions. The local path is set only when a complete
        // snapshot resolves.
        snapshot.models.push_back(ModelCheckpointInfo{
            rawValue(p), displayLabel(p), huggingFaceRepoID(p), pinnedRevision(p), approxSizeGB(p),
            recommendedMinRAMGB(p), path.has_value(), path ? std::optional(path->string()) : std::nullopt,
            p == activePrecision});
    }
    return snapshot;
}

}  // namespace qv::model::HubCheckpointManager
