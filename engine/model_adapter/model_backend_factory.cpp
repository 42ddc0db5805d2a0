/*
 * Keeps builders keyed by backend type behind one mutex and uses them to create and swap model
 * backends. The constructor registers the built-in builder. makeBackend checks the enabled flag,
 * finds the builder under the lock and calls it after the lock is released. switchBackend unloads
 * before it builds and loads.
 */
#include "engine/model_adapter/model_backend_factory.h"

#include <algorithm>
#include <cctype>

namespace qv {

using model::ModelRegistryEntry;
using model::ModelRegistryError;

ModelBackendFactory::ModelBackendFactory(ModelActorMaker makeActor) {
    registerBuilder(std::string(model::kTessalySVGBackendType),
                    [makeActor = std::move(makeActor)](const ModelRegistryEntry& entry) {
                        // An entry whose precision text maps to no legacy precision is refused
                        // before any actor is made.
                        const auto precision = entry.legacyPrecision();
                        if (!precision)
                            throw ModelRegistryError::unsupportedPrecision(entry.precision);
                        return makeActor(*precision);
                    });
}

void ModelBackendFactory::registerBuilder(const std::string& backendType, MLXSVGModelBackendBuilder builder) {
    std::lock_guard guard(lock_);
    builders_.insert_or_assign(backendType, std::move(builder));
}

std::vector<std::string> ModelBackendFactory::registeredBackendTypes() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> types;
    for (const auto& [type, builder] : builders_) types.push_back(type);
    return types;  // the map keeps them sorted
}

std::shared_ptr<MLXSVGModelBackend> ModelBackendFactory::makeBackend(const ModelRegistryEntry& entry,
                                                                     bool allowDisabled) const {
    if (!entry.enabled && !allowDisabled)
        throw ModelRegistryError::modelDisabled(entry.modelID);
    // The builder is copied out so it runs unlocked; std::mutex is not recursive, so a builder
    // calling registerBuilder would otherwise deadlock.
    MLXSVGModelBackendBuilder builder;
    {
        std::lock_guard guard(lock_);
        const auto it = builders_.find(entry.backendType);
        if (it == builders_.end())
            throw ModelRegistryError::unsupportedBackendType(entry.backendType);
        builder = it->second;
    }
    return builder(entry);
}

std::shared_ptr<MLXSVGModelBackend> ModelBackendFactory::switchBackend(
    const std::shared_ptr<MLXSVGModelBackend>& current, const ModelRegistryEntry& target, bool allowDisabled,
    std::stop_token stop) const {
    // Unloading comes first, so two models are never held at once. If makeBackend or load throws,
    // the old backend stays unloaded, and `next` goes out of scope.
    if (current)
        current->unload();
    std::shared_ptr<MLXSVGModelBackend> next = makeBackend(target, allowDisabled);
    next->load(target, stop);
    return next;
}

}  // namespace qv
