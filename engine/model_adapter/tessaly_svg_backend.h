#pragma once
// The model actor as the pipeline's decoder and as a model backend. The decoder operations
// hand the actor the candidates' sampling settings and hand back its candidates, progress
// events and cancellations in the pipeline's records; trace() and traceStream() run a
// pipeline of their own with this decoder.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/model_adapter/model_backend_factory.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"
#include "model/actor/tessaly_svg_actor.h"

namespace qv {

class TessalySVGBackend : public NativeSVGDecoderBackend,
                          public MLXSVGModelBackend,
                          public std::enable_shared_from_this<TessalySVGBackend> {
  public:
    // trace() hands the pipeline a shared pointer to this decoder, so backends live in one.
    static std::shared_ptr<TessalySVGBackend> create(std::shared_ptr<model::TessalySVGActor> actor);
    // An actor of its own over the hub cache's checkpoints; loads nothing.
    static std::shared_ptr<TessalySVGBackend> forHubCheckpoints(model::MLXModelPrecision precision);

    const std::shared_ptr<model::TessalySVGActor>& actor() const { return actor_; }

    std::string backendID() const override;
    std::string precision() override;
    bool isModelLoaded() override;
    // The actor's warm-up with one row per default candidate, the rows the pipeline decodes.
    void warmup(std::stop_token stop) override;
    void unload() noexcept override;
    void load(const model::ModelRegistryEntry& modelSpec, std::stop_token stop) override;

    NativeFastDecode generateFast(const std::vector<std::uint8_t>& canvas2048RGB, std::int64_t maxTokens,
                                  const NativeDecodeProgressCallback& onProgress,
                                  std::stop_token stop) override;
    NativeBestOfNDecode generateBestOfN(const std::vector<std::uint8_t>& canvas2048RGB,
                                        const std::vector<CandidateSpec>& specs, std::int64_t maxTokens,
                                        const NativeDecodeProgressCallback& onProgress,
                                        std::stop_token stop) override;

    // One full conversion through a pipeline of its own with this decoder.
    NativeTraceResult trace(const NativeTraceRequest& request, std::stop_token stop) override;
    // The same run with the default candidates and raw baselines, every progress event
    // handed to `onEvent` as it happens; returns when the run ends, throws its error.
    void traceStream(const NativeTraceRequest& request, const NativePipelineProgressCallback& onEvent,
                     std::stop_token stop) override;

  private:
    explicit TessalySVGBackend(std::shared_ptr<model::TessalySVGActor> actor);

    const std::shared_ptr<model::TessalySVGActor> actor_;
};

}  // namespace qv
