/*
 * Adapts the model actor to the pipeline's decoder and backend interfaces by handing each call to
 * the actor it holds. Decode calls turn candidate specs into sampling settings on the way in, and
 * candidates and progress into pipeline records on the way out. Every actor call is wrapped so
 * that the model's cancellation reaches callers as the pipeline's. trace and traceStream each
 * build a fresh orchestrator over this object, which is why instances must be owned by a
 * shared_ptr.
 */
#include "engine/model_adapter/tessaly_svg_backend.h"

#include <utility>

#include "engine/model_adapter/decode_translation.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "model/actor/hub_checkpoint_source.h"

namespace qv {
namespace {

// The actor's answer to a stop request, in the pipeline's words.
template <class Work>
decltype(auto) cancellingAsThePipeline(Work&& work) {
    // decltype(auto) keeps the work's exact return type, void included, so one wrapper serves both
    // load and generateFast. Only DecodeCancelled is translated; any other exception passes
    // unchanged.
    try {
        return std::forward<Work>(work)();
    } catch (const model::DecodeCancelled&) {
        throw NativeRunCancelled();
    }
}

}  // namespace

std::shared_ptr<TessalySVGBackend> TessalySVGBackend::create(std::shared_ptr<model::TessalySVGActor> actor) {
    // Uses new rather than make_shared because make_shared cannot reach the private constructor.
    // This keeps every instance inside a shared_ptr, as shared_from_this needs.
    return std::shared_ptr<TessalySVGBackend>(new TessalySVGBackend(std::move(actor)));
}

std::shared_ptr<TessalySVGBackend> TessalySVGBackend::forHubCheckpoints(model::MLXModelPrecision precision) {
    return create(model::TessalySVGActor::create(precision, model::hubCheckpointSource()));
}

TessalySVGBackend::TessalySVGBackend(std::shared_ptr<model::TessalySVGActor> actor) : actor_(std::move(actor)) {}

std::string TessalySVGBackend::backendID() const {
    return actor_->backendID();
}

std::string TessalySVGBackend::precision() {
    return actor_->precision();
}

bool TessalySVGBackend::isModelLoaded() {
    return actor_->isModelLoaded();
}

void TessalySVGBackend::warmup(std::stop_token stop) {
    cancellingAsThePipeline([&] { actor_->warmup(samplingSettings(defaultCandidateSpecs()), std::move(stop)); });
}

void TessalySVGBackend::unload() noexcept {
    actor_->unload();
}

void TessalySVGBackend::load(const model::ModelRegistryEntry& modelSpec, std::stop_token stop) {
    cancellingAsThePipeline([&] { actor_->load(modelSpec, std::move(stop)); });
}

NativeFastDecode TessalySVGBackend::generateFast(const std::vector<std::uint8_t>& canvas2048RGB,
                                                 std::int64_t maxTokens,
                                                 const NativeDecodeProgressCallback& onProgress,
                                                 std::stop_token stop) {
    // The result is moved out of the wrapper, and then its candidate is moved into the pipeline
    // record, so the raw text is not copied; the timing and memory figures pass through unchanged.
    model::TessalySVGActor::FastDecode decoded = cancellingAsThePipeline([&] {
        return actor_->generateFast(canvas2048RGB, maxTokens, decodeProgressCallback(onProgress), std::move(stop));
    });
    return {rawDecodedCandidate(std::move(decoded.candidate)), decoded.visionSeconds, decoded.peakMemoryGB};
}

NativeBestOfNDecode TessalySVGBackend::generateBestOfN(const std::vector<std::uint8_t>& canvas2048RGB,
                                                       const std::vector<CandidateSpec>& specs,
                                                       std::int64_t maxTokens,
                                                       const NativeDecodeProgressCallback& onProgress,
                                                       std::stop_token stop) {
    // The specs are turned into sampling settings in their given order, so candidate i comes back
    // for spec i.
    model::TessalySVGActor::BestOfNDecode decoded = cancellingAsThePipeline([&] {
        return actor_->generateBestOfN(canvas2048RGB, samplingSettings(specs), maxTokens,
                                       decodeProgressCallback(onProgress), std::move(stop));
    });
    return {rawDecodedCandidates(std::move(decoded.candidates)), decoded.visionSeconds,
            decoded.decodeWallSeconds, decoded.peakMemoryGB};
}

NativeTraceResult TessalySVGBackend::trace(const NativeTraceRequest& request, std::stop_token stop) {
    // shared_from_this throws std::bad_weak_ptr unless this object is owned by a shared_ptr, which
    // create ensures. The orchestrator lives for this call only, so no pipeline state carries over
    // between traces.
    NativePipelineOrchestrator orchestrator(shared_from_this(), precision());
    return orchestrator.trace(request, std::move(stop));
}

void TessalySVGBackend::traceStream(const NativeTraceRequest& request,
                                    const NativePipelineProgressCallback& onEvent, std::stop_token stop) {
    // The run's return value is discarded, so a caller learns the outcome only through the events
    // passed to onEvent or from an exception.
    NativePipelineOrchestrator orchestrator(shared_from_this(), precision());
    (void)orchestrator.run(request, defaultCandidateSpecs(), /*evalRawBaseline=*/true, onEvent,
                           std::move(stop));
}

}  // namespace qv
