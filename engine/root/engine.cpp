/*
 * Builds conversions from a hub-checkpoint decoder at one precision and a pipeline orchestrator
 * that shares that decoder. run() hands a request to the orchestrator with the default candidates.
 * convertHere() builds the request from conversion options, runs it and passes the winner to the
 * finishing step. convertThroughBridge() only forwards to the bridge client, if there is one. The
 * status and switch providers are lambdas that a bridge calls later; neither reads this engine's
 * precision field.
 */
#include "engine/root/engine.h"

#include <nlohmann/json.hpp>

#include "base/strings/strings.h"
#include "model/checkpoint/hub_checkpoint_cache.h"

namespace qv {

// Members initialise in declaration order, so decoder_ exists before the orchestrator is built
// from it; reordering the fields would give the orchestrator an empty pointer.
Engine::Engine(model::MLXModelPrecision precision, std::shared_ptr<BridgeClient> bridge)
    : precision_(precision),
      decoder_(TessalySVGBackend::forHubCheckpoints(precision)),
      orchestrator_(std::make_shared<NativePipelineOrchestrator>(decoder_, model::rawValue(precision))),
      bridge_(std::move(bridge)) {}

std::string Engine::precisionLabel() const {
    return model::rawValue(precision_);
}

void Engine::warmModel(std::stop_token stop) {
    decoder_->warmup(std::move(stop));
}

NativePipelineResult Engine::run(const NativeTraceRequest& request,
                                 const NativePipelineProgressCallback& onProgress,
                                 std::stop_token stop) const {
    return orchestrator_->run(request, defaultCandidateSpecs(), /*evalRawBaseline=*/true, onProgress,
                              std::move(stop));
}

ConversionFinishing::FinishedConversion Engine::convertHere(const std::filesystem::path& image,
                                                            const std::string& stem,
                                                            const ConversionOptions& options,
                                                            const std::optional<std::string>& reportedMode,
                                                            std::stop_token stop) const {
    // Only mode, colour snap, background stripping and token limit reach the pipeline; the other
    // options matter only to the finishing step.
    const NativeTraceRequest request(image, options.mode, options.colorSnap, options.stripBackground,
                                     options.maxTokens);
    // No progress callback for conversions made here.
    NativePipelineResult result = run(request, {}, std::move(stop));
    // A reported mode wins; otherwise the run's mode as text, e.g. "facetor".
    const std::string modeUsed = reportedMode.value_or(std::string(rawValue(result.mode)));
    return ConversionFinishing::finish(
        {std::move(result.winner.svgText), std::move(result.winner.name), modeUsed, result.winner.metrics},
        result.origRGBA, stem, options);
}

std::optional<ConversionFinishing::FinishedConversion> Engine::convertThroughBridge(
    const std::filesystem::path& image, const std::string& stem, const ConversionOptions& options,
    std::stop_token stop) const {
    // Without a client, the bridge path gives nothing and the face converts here.
    if (!bridge_)
        return std::nullopt;
    return bridge_->convert(image, stem, options, std::move(stop));
}

ModelsStatusProvider Engine::modelsStatusProvider() const {
    // Captures nothing: "bf16" maps to bf16, and any other label, "BF16" included, maps to q8.
    return [](const std::string& label, bool loaded) {
        const auto precision =
            label == "bf16" ? model::MLXModelPrecision::bf16 : model::MLXModelPrecision::q8;
        return model::HubCheckpointManager::modelsStatus(precision, loaded).toDictionary();
    };
}

ModelsSwitchProvider Engine::modelsSwitchProvider() const {
    // Switches the decoder's actor, so the decoder's precision changes while precision_ and
    // precisionLabel() keep the constructed value.
    return [actor = decoder_->actor()](const std::string& requested) {
        // Lowercased before parsing so "BF16" is accepted; the error quotes the text as sent.
        const auto precision = model::precisionFromRawValue(strings::toLower(requested));
        if (!precision)
            throw EngineError("Unsupported precision '" + requested + "'; expected 'q8' or 'bf16'.");
        return actor->switchPrecision(*precision).toDictionary();
    };
}

}  // namespace qv
