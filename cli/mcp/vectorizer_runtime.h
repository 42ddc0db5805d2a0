#pragma once
// What the conversion tools share for the life of the server: one model actor and one pipeline
// around it, made on the first call that converts in this process. Making them loads nothing;
// the model loads on its first decode.

#include <memory>
#include <mutex>

#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "model/config/model_precision.h"

namespace qv {

class MCPVectorizerRuntime {
  public:
    explicit MCPVectorizerRuntime(model::MLXModelPrecision precision) : precision_(precision) {}

    model::MLXModelPrecision precision() const { return precision_; }

    // The same pipeline on every call; concurrent first calls make exactly one. The pipeline is
    // safe to share between calls.
    std::shared_ptr<NativePipelineOrchestrator> getOrchestrator();

  private:
    const model::MLXModelPrecision precision_;
    std::mutex creation_;
    std::shared_ptr<NativePipelineOrchestrator> orchestrator_;
};

}  // namespace qv
