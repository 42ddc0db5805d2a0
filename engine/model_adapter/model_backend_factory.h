#pragma once
// Model backends by registry entry: a table of builders keyed by the entry's backend type
// (compared exactly), and the switch from one backend to another. The on-device model's
// own builder, under "tessaly_svg_mlx", makes the model actor's backend for the entry's
// precision.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"
#include "model/config/model_precision.h"
#include "model/registry/model_registry.h"

namespace qv {

// What every model backend offers beside one blocking conversion.
class MLXSVGModelBackend : public NativeVectorizationEngine {
  public:
    // The backend type it implements ("tessaly_svg_mlx" for the model actor).
    virtual std::string backendID() const = 0;
    // Makes the backend ready to run the entry's checkpoint; blocks, may throw.
    virtual void load(const model::ModelRegistryEntry& modelSpec, std::stop_token stop) = 0;
    // One conversion, every progress event handed to `onEvent` as it happens; returns
    // when the run ends and throws its error.
    virtual void traceStream(const NativeTraceRequest& request, const NativePipelineProgressCallback& onEvent,
                             std::stop_token stop) = 0;
    // Releases the loaded model.
    virtual void unload() noexcept = 0;
};

// May be called from any thread, at the same time.
using MLXSVGModelBackendBuilder =
    std::function<std::shared_ptr<MLXSVGModelBackend>(const model::ModelRegistryEntry&)>;
// Makes the model actor's backend for a precision; loads nothing.
using ModelActorMaker = std::function<std::shared_ptr<MLXSVGModelBackend>(model::MLXModelPrecision)>;

class ModelBackendFactory {
  public:
    // Registers the built-in builder: the entry's precision, lower-cased, must be "q8" or
    // "bf16" (else ModelRegistryError::unsupportedPrecision with the text as written),
    // and `makeActor` makes the backend.
    explicit ModelBackendFactory(ModelActorMaker makeActor);

    // Replaces any builder under exactly the same backend type.
    void registerBuilder(const std::string& backendType, MLXSVGModelBackendBuilder builder);
    // Sorted ascending.
    std::vector<std::string> registeredBackendTypes() const;
    // A new backend for the entry: a disabled entry is refused first (modelDisabled)
    // unless allowed, then an unknown backend type (unsupportedBackendType); the builder
    // runs outside the lock and its errors pass unchanged.
    std::shared_ptr<MLXSVGModelBackend> makeBackend(const model::ModelRegistryEntry& entry, bool allowDisabled) const;
    // Unloads `current` (when given), builds the target's backend and loads the entry into
    // it. After a failure the old backend stays unloaded and the new one is released.
    std::shared_ptr<MLXSVGModelBackend> switchBackend(const std::shared_ptr<MLXSVGModelBackend>& current,
                                                      const model::ModelRegistryEntry& target, bool allowDisabled,
                                                      std::stop_token stop) const;

  private:
    mutable std::mutex lock_;
    std::map<std::string, MLXSVGModelBackendBuilder> builders_;
};

}  // namespace qv
