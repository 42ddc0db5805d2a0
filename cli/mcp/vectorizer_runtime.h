#pragma once
// What the conversion tools share for the life of the server: one engine root, with its model
// actor and the pipeline around it, made on the first call that converts in this process. Making
// it loads nothing; the model loads on its first decode.

#include <memory>
#include <mutex>

#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "engine/root/engine.h"
#include "model/config/model_precision.h"

namespace qv {

class MCPVectorizerRuntime {
  public:
    explicit MCPVectorizerRuntime(model::MLXModelPrecision precision) : precision_(precision) {}

    model::MLXModelPrecision precision() const { return precision_; }

    // The same engine on every call; concurrent first calls make exactly one. It is safe to share
    // between calls, and asks a running bridge first when a tool wants one.
    Engine& engine();
    std::shared_ptr<NativePipelineOrchestrator> getOrchestrator() { return engine().orchestrator(); }

  private:
    const model::MLXModelPrecision precision_;
    std::once_flag creation_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace qv
