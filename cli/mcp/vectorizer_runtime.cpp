#include "cli/mcp/vectorizer_runtime.h"

#include "model/actor/hub_checkpoint_source.h"
#include "model/actor/tessaly_svg_actor.h"

namespace qv {

std::shared_ptr<NativePipelineOrchestrator> MCPVectorizerRuntime::getOrchestrator() {
    std::lock_guard guard(creation_);
    if (!orchestrator_) {
        orchestrator_ = std::make_shared<NativePipelineOrchestrator>(
            model::TessalySVGActor::create(precision_, model::hubCheckpointSource()), model::rawValue(precision_));
    }
    return orchestrator_;
}

}  // namespace qv
