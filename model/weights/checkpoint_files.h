#pragma once
// Finding and reading a checkpoint directory's safetensors files: the shards an index
// names, checked before any is opened, or the single weight file.

#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "model/tensor/tensor.h"

namespace qv::model {

// An index lists each tensor once, some hundred kilobytes; one this large is not an index, and
// reading stops rather than filling the memory.
inline constexpr std::size_t kMaxSafetensorsIndexBytes = 64u << 20;

class TessalySVGWeightError : public std::runtime_error {
  public:
    enum class Kind { invalidIndex, shardMismatch };
    TessalySVGWeightError(Kind kind, const std::string& message);
    Kind kind;
};

// All tensors of the checkpoint by name. With "model.safetensors.index.json" the shards of
// its "weight_map" are read in ascending name order and each tensor must be listed for
// the shard holding it; otherwise "model.safetensors" or, failing that,
// "model-00001-of-000001.safetensors" is read. Throws TessalySVGWeightError, nlohmann's
// parse error for an index that is not JSON, and SafetensorsError for an unsound shard.
std::map<std::string, Tensor> readCheckpointTensors(const std::filesystem::path& directory);

}  // namespace qv::model
