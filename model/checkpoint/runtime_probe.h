#pragma once
// Read-only knowledge of the checkpoints in the hub cache: the cache root under HF_HOME,
// the complete snapshot folder of a precision or registry entry, and a summary of this
// machine. Nothing here touches the network, writes a file or throws; every answer is
// recomputed from the registry and the file system at the moment of the call.
//
// The model actor loads `MLXRuntimeProbe::resolveCompleteSnapshot(precision)`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/config/model_precision.h"
#include "model/registry/model_registry.h"

namespace qv::model {

struct MLXCheckpointStatus {
    MLXModelPrecision precision = MLXModelPrecision::q8;
    std::string repoID;
    bool downloaded = false;
    std::optional<std::filesystem::path> localPath;  // present exactly when downloaded

    friend bool operator==(const MLXCheckpointStatus&, const MLXCheckpointStatus&) = default;
};

struct ModelRegistryCheckpointStatus {
    ModelRegistryEntry entry;
    bool downloaded = false;
    std::optional<std::filesystem::path> localPath;

    friend bool operator==(const ModelRegistryCheckpointStatus&, const ModelRegistryCheckpointStatus&) = default;
};

struct MLXSystemSummary {
    // The GPU the model runs on; this build runs it on the CPU, so there is none.
    std::optional<std::string> metalDeviceName;
    std::int64_t unifiedMemoryGB = 0;  // physical memory in GiB, rounded half away from zero
    std::vector<MLXCheckpointStatus> checkpoints;  // q8, then bf16

    bool hasMetalGPU() const { return metalDeviceName.has_value(); }
    friend bool operator==(const MLXSystemSummary&, const MLXSystemSummary&) = default;
};

namespace MLXRuntimeProbe {

// $HF_HOME/hub when HF_HOME is set and not empty, else ~/.cache/huggingface/hub.
std::filesystem::path huggingFaceHubCacheDir();

// The first complete snapshot among: the pinned revision's folder, the folder "refs/main"
// names, then every other entry of "snapshots" that is not hidden, in listing order; each
// path is tried once. A repository id or revision of another form than hub_names.h allows
// finds nothing, and so does a "refs/main" that is not a revision.
std::optional<std::filesystem::path> resolveCompleteSnapshot(MLXModelPrecision precision);
// The same for a registry row; nothing without looking at the disk when its "hf_repo" or
// "revision" is empty.
std::optional<std::filesystem::path> resolveCompleteSnapshot(const ModelRegistryEntry& entry);
// The shared resolution inside the cache root.
std::optional<std::filesystem::path> resolveCompleteSnapshot(const std::string& cacheDirectoryName,
                                                             const std::string& pinnedRevision);

// "config.json", "tokenizer.json" and the weights exist (links followed): every shard the
// index's "weight_map" names, or without a usable index "model-00001-of-000001.safetensors"
// or "model.safetensors". A shard name that is not a plain ".safetensors" file name makes
// the snapshot incomplete. Only existence is tested.
bool isSnapshotComplete(const std::filesystem::path& folder);

MLXCheckpointStatus inspectCheckpoint(MLXModelPrecision precision);
ModelRegistryCheckpointStatus inspectCheckpoint(const ModelRegistryEntry& entry);

MLXSystemSummary summary();
// Bytes to whole GiB, halves away from zero.
std::int64_t roundedGibibytes(std::uint64_t bytes);

}  // namespace MLXRuntimeProbe
}  // namespace qv::model
