#pragma once
// The engine root: the one object through which every face (the command line's actions, the MCP
// server, serve-native, the studio's engine backend) builds its conversions. It owns the model
// actor behind the pipeline's decoder interface, the pipeline around it, the client of a running
// bridge when the face wants one, and the model status a bridge it serves reports. Making one
// loads nothing: the model loads on its first decode or on warmModel().

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/conversion/conversion_finishing.h"
#include "engine/conversion/conversion_options.h"
#include "engine/model_adapter/tessaly_svg_backend.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "engine/root/bridge_client.h"
#include "model/config/model_precision.h"

namespace qv {

// A failure the engine root raises itself; its text is the whole message.
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a bridge serving this engine answers about the two checkpoints: the status for its
// precision label and load state, and a switch to another precision.
using ModelsStatusProvider = std::function<nlohmann::json(const std::string& precision, bool modelLoaded)>;
using ModelsSwitchProvider = std::function<nlohmann::json(const std::string& precision)>;

class Engine {
  public:
    // `bridge`, when given, is asked first by convertThroughBridge(); without one every
    // conversion runs in this process.
    explicit Engine(model::MLXModelPrecision precision, std::shared_ptr<BridgeClient> bridge = nullptr);

    model::MLXModelPrecision precision() const { return precision_; }
    // "q8" or "bf16": the pipeline's label and a conversion's precision option.
    std::string precisionLabel() const;
    const std::shared_ptr<TessalySVGBackend>& decoder() const { return decoder_; }
    // Safe to share between threads and conversions.
    const std::shared_ptr<NativePipelineOrchestrator>& orchestrator() const { return orchestrator_; }

    // Loads the model and runs every decoding path once, so no conversion's time carries the load.
    void warmModel(std::stop_token stop = {});

    // One pipeline run with the default candidates and their raw baselines.
    NativePipelineResult run(const NativeTraceRequest& request,
                             const NativePipelineProgressCallback& onProgress = {},
                             std::stop_token stop = {}) const;

    // The image converted in this process: the pipeline's winner, then the finishing step with
    // the options. `reportedMode` is the mode the face reports; absent: the mode the run used.
    ConversionFinishing::FinishedConversion convertHere(
        const std::filesystem::path& image, const std::string& stem, const ConversionOptions& options,
        const std::optional<std::string>& reportedMode = std::nullopt, std::stop_token stop = {}) const;

    // The same conversion by the bridge client's bridge, when there is a client and its bridge
    // serves the job; nothing otherwise, and the face converts here.
    std::optional<ConversionFinishing::FinishedConversion> convertThroughBridge(
        const std::filesystem::path& image, const std::string& stem, const ConversionOptions& options,
        std::stop_token stop = {}) const;

    // The status reads nothing of this engine: the precision label is matched exactly ("bf16",
    // anything else q8). The switch accepts "q8" and "bf16" in any letter case and throws
    // EngineError "Unsupported precision '<as sent>'; expected 'q8' or 'bf16'." otherwise.
    ModelsStatusProvider modelsStatusProvider() const;
    ModelsSwitchProvider modelsSwitchProvider() const;

  private:
    const model::MLXModelPrecision precision_;
    const std::shared_ptr<TessalySVGBackend> decoder_;
    const std::shared_ptr<NativePipelineOrchestrator> orchestrator_;
    const std::shared_ptr<BridgeClient> bridge_;
};

}  // namespace qv
