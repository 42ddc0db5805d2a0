/*
 * Supplies the checkpoint source used outside tests: each method forwards to the hub catalogue's
 * repository id, the runtime probe's complete-snapshot lookup, or the configuration loader.
 * hubCheckpointSource hands every caller the same stateless instance.
 */
#include "model/actor/hub_checkpoint_source.h"

#include "model/checkpoint/precision_catalogue.h"
#include "model/checkpoint/runtime_probe.h"

namespace qv::model {
namespace {

class HubCheckpointSource final : public CheckpointSource {
  public:
    std::string repositoryID(MLXModelPrecision precision) const override {
        return huggingFaceRepoID(precision);
    }
    std::optional<std::filesystem::path> completeSnapshot(MLXModelPrecision precision) const override {
        return MLXRuntimeProbe::resolveCompleteSnapshot(precision);
    }
    TessalySVGModelConfig readConfig(const std::filesystem::path& snapshot) const override {
        return TessalySVGModelConfig::load(snapshot);
    }
};

}  // namespace

std::shared_ptr<const CheckpointSource> hubCheckpointSource() {
    // The function-local static is created once on the first call, with initialisation that C++
    // makes thread-safe. Later calls share it.
    static const auto source = std::make_shared<const HubCheckpointSource>();
    return source;
}

}  // namespace qv::model
