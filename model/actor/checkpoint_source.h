#pragma once
// Where a model actor finds its checkpoints: the complete snapshot folder of a precision
// and the decoded configuration inside it. The hub cache is the one the system uses;
// tests hand an actor folders of their own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "model/config/model_config.h"
#include "model/config/model_precision.h"

namespace qv::model {

class CheckpointSource {
  public:
    virtual ~CheckpointSource() = default;
    // The hub repository id of the precision's checkpoint ("owner/name").
    virtual std::string repositoryID(MLXModelPrecision precision) const = 0;
    // The folder of a complete snapshot, or none when the checkpoint is not there.
    virtual std::optional<std::filesystem::path> completeSnapshot(MLXModelPrecision precision) const = 0;
    // The snapshot's "config.json", decoded; throws the reader's or decoder's error.
    virtual TessalySVGModelConfig readConfig(const std::filesystem::path& snapshot) const = 0;
};

}  // namespace qv::model
