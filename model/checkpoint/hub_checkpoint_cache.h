#pragma once
// Each precision's repository folder in the hub cache (blobs, refs/main, snapshots of
// relative links into blobs), its status and the deletion of its cached weights. Stateless;
// every call reads the file system afresh.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "model/checkpoint/checkpoint_status.h"
#include "model/config/model_precision.h"

namespace qv::model::HubCheckpointManager {

// The cache root plus the precision's "models--owner--name"; touches nothing.
std::filesystem::path cacheDirectoryURL(MLXModelPrecision precision);
// The precision's complete snapshot, as the probe resolves it.
std::optional<std::filesystem::path> resolveCachedSnapshot(MLXModelPrecision precision);
// Removes the precision's repository folder with everything in it; nothing there is no
// error. Throws std::filesystem::filesystem_error when the removal fails, and refuses a
// repository folder that is a symbolic link or not a direct child of the cache root.
void deleteCachedWeights(MLXModelPrecision precision);
// Both checkpoints, q8 first, with `activePrecision` marked active.
ModelsStatusSnapshot modelsStatus(MLXModelPrecision activePrecision, bool modelLoaded);

// Free space in decimal gigabytes, two decimals, of the volume the cache root is on (its
// nearest existing folder, as the download will create the rest); 0 when unknown.
double freeDiskSpaceGB();
// Bytes to decimal gigabytes with two decimals, halves away from zero.
double decimalGigabytes(std::uint64_t bytes);

}  // namespace qv::model::HubCheckpointManager
