#pragma once
// What each precision's checkpoint is: its label, hub repository, pinned revision, size and
// memory advice. Every value is read afresh from the registry's entry for the precision,
// falling back to the built-in entry when the registry has none.

#include <cstdint>
#include <string>

#include "model/config/model_precision.h"
#include "model/registry/model_registry.h"

namespace qv::model {

// The entry's label, as stored, even when empty.
std::string displayLabel(MLXModelPrecision precision, const ModelRegistry& registry = ModelRegistry::shared());
// The entry's "hf_repo" unless empty, else the built-in repository.
std::string huggingFaceRepoID(MLXModelPrecision precision, const ModelRegistry& registry = ModelRegistry::shared());
// The entry's "revision" unless empty, else the built-in revision.
std::string pinnedRevision(MLXModelPrecision precision, const ModelRegistry& registry = ModelRegistry::shared());
// The entry's values as stored.
double approxSizeGB(MLXModelPrecision precision, const ModelRegistry& registry = ModelRegistry::shared());
std::int64_t recommendedMinRAMGB(MLXModelPrecision precision, const ModelRegistry& registry = ModelRegistry::shared());
// The repository's folder in the hub cache: "models--owner--name".
std::string cacheDirectoryName(MLXModelPrecision precision, const ModelRegistry& registry = ModelRegistry::shared());

}  // namespace qv::model
