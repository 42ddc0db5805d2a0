#pragma once
// The on-device model at one precision, with everything decoding needs at run time: the
// loaded model, its tokenizer, the greedy head, a one-entry cache of the last canvas's
// prompt embeddings and whether the warm-up has run. Loading is lazy: creating an actor
// reads nothing, and the first operation that needs the model loads it.
//
// One mutex serialises the members; work runs on the caller's thread. precision() and
// isModelLoaded() answer at once, also while a decode holds the mutex. trace() and
// traceStream() never hold it while the pipeline runs, since the pipeline calls back in.

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"
#include "model/actor/checkpoint_source.h"
#include "model/backend/model_backend_factory.h"
#include "model/checkpoint/checkpoint_status.h"
#include "model/config/model_precision.h"
#include "model/greedy_head.h"
#include "model/prompt/prompt_embeddings.h"
#include "model/registry/model_registry.h"
#include "model/tessaly_svg_model.h"
#include "model/tokenizer/byte_level_tokenizer.h"

namespace qv::model {

class TessalySVGActor : public NativeSVGDecoderBackend,
                        public MLXSVGModelBackend,
                        public std::enable_shared_from_this<TessalySVGActor> {
  public:
    static constexpr const char* kBackendID = "tessaly_svg_mlx";

    // trace() hands the pipeline a shared pointer to the actor, so actors live in one.
    static std::shared_ptr<TessalySVGActor> create(MLXModelPrecision precision,
                                                   std::shared_ptr<const CheckpointSource> source);

    std::string backendID() const override { return kBackendID; }
    // "q8" or "bf16".
    std::string precision() override;
    MLXModelPrecision currentPrecision() const { return activePrecision_.load(); }
    bool isModelLoaded() override { return loaded_.load(); }
    bool hasWarmedPipelines();

    // Loads when needed, then runs every path of both decodes once on throw-away inputs; a
    // second call before unload() does nothing. The stop token is honoured only before
    // work begins.
    void warmup(std::stop_token stop) override;
    // Drops model, tokenizer, head, embedding cache and warm flag.
    void unload() noexcept override;
    // Unloads when the precision changes; loads nothing. Returns the status afterwards.
    ModelsStatusSnapshot switchPrecision(MLXModelPrecision precision);
    // Both checkpoints' status with this actor's precision and load state.
    ModelsStatusSnapshot modelsStatusSnapshot();
    // Switches to the entry's precision (unloading when it changes) and loads. Throws
    // ModelRegistryError for another backend type or a precision that is neither q8 nor
    // bf16 in any letter case, before anything changes; then the loading errors.
    void load(const ModelRegistryEntry& modelSpec, std::stop_token stop) override;

    // The canvas's prompt embeddings through the cache: seconds spent, whether it hit, and
    // the shape [1, P, n_embed].
    struct VisionProbe {
        double visionSeconds = 0;
        bool cacheHit = false;
        Shape shape;
    };
    VisionProbe probeVisionCache(const std::vector<std::uint8_t>& canvas2048RGB);

    NativeFastDecode generateFast(const std::vector<std::uint8_t>& canvas2048RGB, std::int64_t maxTokens,
                                  const NativeDecodeProgressCallback& onProgress,
                                  std::stop_token stop) override;
    NativeBestOfNDecode generateBestOfN(const std::vector<std::uint8_t>& canvas2048RGB,
                                        const std::vector<CandidateSpec>& specs, std::int64_t maxTokens,
                                        const NativeDecodeProgressCallback& onProgress,
                                        std::stop_token stop) override;

    // One full conversion through a pipeline of its own with this actor as decoder.
    NativeTraceResult trace(const NativeTraceRequest& request, std::stop_token stop) override;
    // The same run with the default candidates and raw baselines, every progress event
    // handed to `onEvent` as it happens; returns when the run ends, throws its error.
    void traceStream(const NativeTraceRequest& request, const NativePipelineProgressCallback& onEvent,
                     std::stop_token stop) override;

  private:
    TessalySVGActor(MLXModelPrecision precision, std::shared_ptr<const CheckpointSource> source);

    struct Loaded {
        const TessalySVGModel& model;
        const ByteLevelTokenizer& tokenizer;
        const GreedyHead& greedyHead;
    };
    Loaded ensureLoaded();
    void unloadLocked() noexcept;
    VisionEmbeddingCache::Result embedCached(const std::vector<std::uint8_t>& canvas);
    void runWarmupSequence(const Loaded& loaded);

    std::shared_ptr<const CheckpointSource> source_;
    std::mutex mutex_;
    std::atomic<MLXModelPrecision> activePrecision_;
    std::atomic<bool> loaded_{false};
    std::unique_ptr<TessalySVGModel> model_;
    std::unique_ptr<ByteLevelTokenizer> tokenizer_;
    std::unique_ptr<GreedyHead> greedyHead_;
    VisionEmbeddingCache embeddings_;
    bool hasWarmedPipelines_ = false;
};

}  // namespace qv::model
