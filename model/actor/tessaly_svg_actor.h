#pragma once
// The on-device model at one precision, with everything decoding needs at run time: the
// loaded model, its tokenizer, the greedy head, a one-entry cache of the last canvas's
// prompt embeddings and whether the warm-up has run. Loading is lazy: creating an actor
// reads nothing, and the first operation that needs the model loads it.
//
// One mutex serialises the members; work runs on the caller's thread. precision() and
// isModelLoaded() answer at once, also while a decode holds the mutex. The decoding
// operations watch the caller's stop token and throw DecodeCancelled when it is triggered.

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "model/actor/checkpoint_source.h"
#include "model/checkpoint/checkpoint_status.h"
#include "model/config/model_precision.h"
#include "model/decode/decode_records.h"
#include "model/greedy_head.h"
#include "model/prompt/prompt_embeddings.h"
#include "model/registry/model_registry.h"
#include "model/sampling/sampling_settings.h"
#include "model/tessaly_svg_model.h"
#include "model/tokenizer/byte_level_tokenizer.h"

namespace qv::model {

class TessalySVGActor {
  public:
    // The registry's backend type of the entries this actor loads.
    static constexpr const char* kBackendID = "tessaly_svg_mlx";

    // Callers share one actor between their decoders and status answers, so actors live in a
    // shared pointer.
    static std::shared_ptr<TessalySVGActor> create(MLXModelPrecision precision,
                                                   std::shared_ptr<const CheckpointSource> source);

    std::string backendID() const { return kBackendID; }
    // "q8" or "bf16".
    std::string precision();
    MLXModelPrecision currentPrecision() const { return activePrecision_.load(); }
    bool isModelLoaded() { return loaded_.load(); }
    bool hasWarmedPipelines();

    // Loads when needed, then runs every path of both decodes once on throw-away inputs, the
    // best-of-N steps with one batch row per entry of `rows` (the settings the caller's
    // decodes will use, so that batch and each row's sampling have run once); a second call
    // before unload() does nothing. The stop token is honoured only before work begins.
    // Throws std::invalid_argument for an empty list.
    void warmup(const std::vector<SamplingSettings>& rows, std::stop_token stop);
    // Drops model, tokenizer, head, embedding cache and warm flag.
    void unload() noexcept;
    // Unloads when the precision changes; loads nothing. Returns the status afterwards.
    ModelsStatusSnapshot switchPrecision(MLXModelPrecision precision);
    // Both checkpoints' status with this actor's precision and load state.
    ModelsStatusSnapshot modelsStatusSnapshot();
    // Switches to the entry's precision (unloading when it changes) and loads. Throws
    // ModelRegistryError for another backend type or a precision that is neither q8 nor
    // bf16 in any letter case, before anything changes; then the loading errors.
    void load(const ModelRegistryEntry& modelSpec, std::stop_token stop);

    // The canvas's prompt embeddings through the cache: seconds spent, whether it hit, and
    // the shape [1, P, n_embed].
    struct VisionProbe {
        double visionSeconds = 0;
        bool cacheHit = false;
        Shape shape;
    };
    VisionProbe probeVisionCache(const std::vector<std::uint8_t>& canvas2048RGB);

    struct FastDecode {
        DecodedCandidate candidate;
        double visionSeconds = 0;
        double peakMemoryGB = 0;
    };
    // The greedy candidate of the canvas (12,582,912 bytes of 2048 × 2048 RGB).
    FastDecode generateFast(const std::vector<std::uint8_t>& canvas2048RGB, std::int64_t maxTokens,
                            const DecodeProgressCallback& onProgress, std::stop_token stop);

    struct BestOfNDecode {
        std::vector<DecodedCandidate> candidates;  // one per row, in the order of the rows
        double visionSeconds = 0;
        double decodeWallSeconds = 0;
        double peakMemoryGB = 0;
    };
    // One candidate per entry of `rows`, decoded together; throws std::invalid_argument for
    // an empty list.
    BestOfNDecode generateBestOfN(const std::vector<std::uint8_t>& canvas2048RGB,
                                  const std::vector<SamplingSettings>& rows, std::int64_t maxTokens,
                                  const DecodeProgressCallback& onProgress, std::stop_token stop);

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
    void runWarmupSequence(const Loaded& loaded, const std::vector<SamplingSettings>& rows);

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
