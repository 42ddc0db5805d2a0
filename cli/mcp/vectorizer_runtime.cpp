#include "cli/mcp/vectorizer_runtime.h"

#include "engine/model_adapter/tessaly_svg_backend.h"

namespace qv {

std::shared_ptr<NativePipelineOrchestrator> MCPVectorizerRuntime::getOrchestrator() {
    std::lock_guard guard(creation_);
    if (!orchestrator_) {
        orchestrator_ = std::make_shared<NativePipelineOrchestrator>(TessalySVGBackend::forHubCheckpoints(precision_),
                                                                     model::rawValue(precision_));
    }
    return orchestrator_;
}

}  // namespace qv
