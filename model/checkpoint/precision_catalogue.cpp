/*
 * Looks up each precision's checkpoint facts in a registry, with one fresh lookup per call. The
 * built-in registry is the fallback both for a missing entry and, for the repository and revision
 * only, for an empty field.
 */
#include "model/checkpoint/precision_catalogue.h"

namespace qv::model {
namespace {

// The registry's entry for the precision, else the built-in one, which always exists.
ModelRegistryEntry entryOrBuiltIn(MLXModelPrecision precision, const ModelRegistry& registry) {
    if (auto entry = registry.entry(precision))
        return *entry;
    return *ModelRegistry::builtIn().entry(precision);
}

}  // namespace

std::string displayLabel(MLXModelPrecision precision, const ModelRegistry& registry) {
    return entryOrBuiltIn(precision, registry).displayLabel;
}

std::string huggingFaceRepoID(MLXModelPrecision precision, const ModelRegistry& registry) {
    std::string repo = entryOrBuiltIn(precision, registry).hfRepo;
    // Example: a registry entry with an empty "hf_repo" yields the built-in repository, while an
    // empty label or a zero size is returned as stored.
    return repo.empty() ? ModelRegistry::builtIn().entry(precision)->hfRepo : repo;
}

std::string pinnedRevision(MLXModelPrecision precision, const ModelRegistry& registry) {
    std::string revision = entryOrBuiltIn(precision, registry).revision;
    return revision.empty() ? ModelRegistry::builtIn().entry(precision)->revision : revision;
}

double approxSizeGB(MLXModelPrecision precision, const ModelRegistry& registry) {
    return entryOrBuiltIn(precision, registry).sizeGB;
}

std::int64_t recommendedMinRAMGB(MLXModelPrecision precision, const ModelRegistry& registry) {
    return entryOrBuiltIn(precision, registry).minRAMGB;
}

std::string cacheDirectoryName(MLXModelPrecision precision, const ModelRegistry& registry) {
    // Built from the resolved repository id, so an entry with an empty "hf_repo" still names the
    // built-in repository's folder.
    return cacheDirectoryNameForRepo(huggingFaceRepoID(precision, registry));
}

}  // namespace qv::model
