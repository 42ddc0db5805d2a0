#pragma once
// Tiny checkpoints for tests: a snapshot folder with "config.json", "tokenizer.json" and
// random weights (one safetensors file, or an index with two shards) in bf16 or q8 form,
// complete or with one defect, optionally laid out as the hub cache does it under an
// HF_HOME (content-named blobs, relative links in the snapshot, refs/main). Never a
// trained model.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/config/model_config.h"
#include "model/config/model_precision.h"

namespace qv::model {

enum class TinyCheckpointDefect {
    none,
    truncatedShard,      // the first weight file loses its second half
    badHeader,           // the first weight file's header length exceeds the file
    missingFile,         // the last shard (or the single weight file) is not written
    shardNameWithSlash,  // the index names its first shard "sub/<name>"
    unlistedTensor,      // the index lists a tensor that no shard holds
};

struct TinyCheckpointOptions {
    MLXModelPrecision precision = MLXModelPrecision::bf16;
    bool sharded = false;
    TinyCheckpointDefect defect = TinyCheckpointDefect::none;
    std::uint64_t seed = 1;
};

// The whole model in miniature; its encoders still lay out the 32 × 32 prompt grid from a
// 2048 canvas. q8 checkpoints quantise with groups of 32, which the layers' widths allow.
TessalySVGModelConfig tinyModelConfig(MLXModelPrecision precision = MLXModelPrecision::bf16);
// The configuration as "config.json" holds it, every key written.
nlohmann::json encodeModelConfig(const TessalySVGModelConfig& config);

// Writes the checkpoint into `folder` (created) and returns the names written, in order.
std::vector<std::string> writeTinyCheckpoint(const std::filesystem::path& folder, const TinyCheckpointOptions& options);
// The same as a hub-cache repository of the precision under `hfHome`/hub at its pinned
// revision; returns the snapshot folder.
std::filesystem::path writeTinyHubCheckpoint(const std::filesystem::path& hfHome, const TinyCheckpointOptions& options);

}  // namespace qv::model
