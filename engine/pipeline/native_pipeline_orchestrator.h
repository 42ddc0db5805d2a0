#pragma once
// The engine that turns one image into a scored SVG: load, letterbox, route (mode
// auto), then either trace deterministically or decode with the attached model,
// repair, post-process and score the candidates, recover from looping decodes, fall
// back to the tracer, and pick the winner.

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"

namespace qv {

class NativePipelineError : public std::runtime_error {
  public:
    enum class Kind { mlEngineUnavailable, missingInput };

    static NativePipelineError mlEngineUnavailable(const std::string& message) {
        return {Kind::mlEngineUnavailable, message};
    }
    static NativePipelineError missingInput() {
        return {Kind::missingInput, "No input image URL or data provided."};
    }

    Kind kind() const { return kind_; }

  private:
    NativePipelineError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Previews of one decode, shared between the run and the decoder's progress callback.
class TimelapseBox {
  public:
    static constexpr std::size_t kPreviewLimit = 96;

    // Skips a repeat of the last frame, and everything once the limit is reached.
    void appendIfNew(const std::string& svg);
    // The winner's frame, unless it already is the last one; not limited.
    void appendFinal(const std::string& svg);
    std::vector<std::string> frames() const;

  private:
    mutable std::mutex lock_;
    std::vector<std::string> frames_;
};

// Safe to share between threads: one mutex guards the attached decoder and the
// precision label; runs keep their own state and may proceed side by side.
class NativePipelineOrchestrator : public NativeVectorizationEngine {
  public:
    NativePipelineOrchestrator(std::shared_ptr<NativeSVGDecoderBackend> decoder, std::string precision);

    void setDecoder(std::shared_ptr<NativeSVGDecoderBackend> decoder, std::optional<std::string> precision);
    std::string currentPrecision();
    bool isModelLoaded();
    // Throws mlEngineUnavailable without a decoder, else whatever the decoder's warm-up throws.
    void warmup(std::stop_token stop);

    // A full run with the default candidates and raw baselines.
    NativeTraceResult trace(const NativeTraceRequest& request, std::stop_token stop) override;

    // Throws NativeRunCancelled once `stop` is triggered, in every mode: a cancelled
    // run never falls back to the tracer.
    NativePipelineResult run(const NativeTraceRequest& request, const std::vector<CandidateSpec>& specs,
                             bool evalRawBaseline, const NativePipelineProgressCallback& onProgress,
                             std::stop_token stop);

    // A repaired, unpadded preview of partial decoder output; none when it cannot be built.
    static std::optional<std::string> buildPartialSVG(const std::string& rawPreview,
                                                      const CanvasGeometry& geometry,
                                                      std::optional<bool> stripBackground);

  private:
    std::shared_ptr<NativeSVGDecoderBackend> attachedDecoder();

    std::mutex mutex_;
    std::shared_ptr<NativeSVGDecoderBackend> decoder_;
    std::string precisionState_;
};

}  // namespace qv
