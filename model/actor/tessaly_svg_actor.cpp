/*
 * Implements the model actor. ensureLoaded builds the model, tokenizer and greedy head from the
 * checkpoint source the first time one is needed. Each public operation that can load calls it
 * only while holding mutex_. unloadLocked discards all loaded state, and every precision change
 * goes through it, so what is loaded always belongs to activePrecision_. Decodes embed the canvas
 * through the one-entry embedding cache, run the greedy or best-of-N decoder, and report vision
 * time and peak memory, releasing the buffer cache at the end. loaded_ and activePrecision_ are
 * atomics so that status queries can read them without the mutex.
 */
#include "model/actor/tessaly_svg_actor.h"

#include <algorithm>
#include <stdexcept>

#include "model/checkpoint/hub_checkpoint_cache.h"
#include "model/decode/best_of_n_decode.h"
#include "model/decode/decode_model.h"
#include "model/decode/decode_timing.h"
#include "model/decode/fast_greedy_decode.h"
#include "model/decode/memory_housekeeping.h"
#include "model/sampling/token_sampler.h"
#include "model/weights/checkpoint_files.h"

namespace qv::model {
namespace {

// Input positions of the warm-up's prefill: enough for attention over several positions.
constexpr std::int64_t kWarmupPrefillPositions = 4;

}  // namespace

// The constructor is private, so the shared pointer is made with new rather than std::make_shared.
std::shared_ptr<TessalySVGActor> TessalySVGActor::create(MLXModelPrecision precision,
                                                         std::shared_ptr<const CheckpointSource> source) {
    return std::shared_ptr<TessalySVGActor>(new TessalySVGActor(precision, std::move(source)));
}

// Nothing is read here; the model loads on first use.
TessalySVGActor::TessalySVGActor(MLXModelPrecision precision, std::shared_ptr<const CheckpointSource> source)
    : source_(std::move(source)), activePrecision_(precision) {}

std::string TessalySVGActor::precision() {
    return rawValue(activePrecision_.load());
}

bool TessalySVGActor::hasWarmedPipelines() {
    std::lock_guard lock(mutex_);
    return hasWarmedPipelines_;
}

// ---- loading --------------------------------------------------------------------------

TessalySVGActor::Loaded TessalySVGActor::ensureLoaded() {
    // The caller must hold mutex_. When all three parts exist, they are returned without touching
    // the checkpoint.
    if (model_ && tokenizer_ && greedyHead_)
        return {*model_, *tokenizer_, *greedyHead_};
    const MLXModelPrecision precision = activePrecision_.load();
    const std::optional<std::filesystem::path> snapshot = source_->completeSnapshot(precision);
    // A missing snapshot throws with the precision's name and repository id, and leaves the actor
    // unchanged.
    if (!snapshot)
        throw TessalySVGActorError::checkpointNotDownloaded(rawValue(precision),
                                                            source_->repositoryID(precision));
    // Everything is built aside and stored only when all of it succeeded. The configuration
    // comes from outside: it must fit the checkpoint's tensors before a model is built for it.
    const TessalySVGModelConfig config = source_->readConfig(*snapshot);
    std::map<std::string, Tensor> tensors = readCheckpointTensors(*snapshot);
    // A configuration that does not fit the tensors throws here, before any model is built or any
    // member is replaced.
    checkConfigFitsCheckpoint(config, tensors);
    auto model = std::make_unique<TessalySVGModel>(config);
    // The tensors are moved into the model, so they are not held twice.
    model->loadWeights(std::move(tensors), precision);
    auto tokenizer = std::make_unique<ByteLevelTokenizer>(*snapshot / "tokenizer.json");
    auto head = std::make_unique<GreedyHead>(model->languageModel().lmHead());
    // Members are assigned only after every step has succeeded, so a failure part-way keeps the
    // previous state.
    model_ = std::move(model);
    tokenizer_ = std::move(tokenizer);
    greedyHead_ = std::move(head);
    // loaded_ is set only after all three parts are stored, so isModelLoaded reports true only
    // once they exist.
    loaded_ = true;
    return {*model_, *tokenizer_, *greedyHead_};
}

void TessalySVGActor::unloadLocked() noexcept {
    // Parts are reset in the reverse order of their creation, the head first, since it was built
    // from the model's head.
    greedyHead_.reset();
    tokenizer_.reset();
    model_.reset();
    loaded_ = false;
    // The cached embeddings were produced by the dropped model.
    embeddings_.clear();
    // A later warm-up must run again on the next loaded model.
    hasWarmedPipelines_ = false;
    memory::releaseBufferCache();
}

void TessalySVGActor::unload() noexcept {
    std::lock_guard lock(mutex_);
    unloadLocked();
}

ModelsStatusSnapshot TessalySVGActor::switchPrecision(MLXModelPrecision precision) {
    {
        std::lock_guard lock(mutex_);
        // The same precision keeps the loaded model. A different one unloads it before the new
        // precision is recorded.
        if (precision != activePrecision_.load()) {
            unloadLocked();
            activePrecision_ = precision;
        }
    }
    // The status is taken after the lock is released, and it reads only the atomics.
    return modelsStatusSnapshot();
}

ModelsStatusSnapshot TessalySVGActor::modelsStatusSnapshot() {
    return HubCheckpointManager::modelsStatus(activePrecision_.load(), loaded_.load());
}

void TessalySVGActor::load(const ModelRegistryEntry& modelSpec, std::stop_token stop) {
    // Both checks run before the lock is taken, so a rejected entry changes nothing.
    if (modelSpec.backendType != kBackendID)
        throw ModelRegistryError::unsupportedBackendType(modelSpec.backendType);
    const std::optional<MLXModelPrecision> precision = modelSpec.legacyPrecision();
    if (!precision)
        throw ModelRegistryError::unsupportedPrecision(modelSpec.precision);
    std::lock_guard lock(mutex_);
    if (*precision != activePrecision_.load()) {
        unloadLocked();
        activePrecision_ = *precision;
    }
    // Cancellation is checked after any precision switch, so a cancelled load may still have
    // unloaded the previous model.
    throwIfCancelled(stop, false);
    ensureLoaded();
}

// ---- warm-up --------------------------------------------------------------------------

void TessalySVGActor::warmup(const std::vector<SamplingSettings>& rows, std::stop_token stop) {
    // An empty list is rejected before taking the lock or loading anything.
    if (rows.empty())
        throw std::invalid_argument("The warm-up needs at least one candidate.");
    std::lock_guard lock(mutex_);
    const Loaded loaded = ensureLoaded();
    // A repeated call still loads the model if it was unloaded, but skips the throw-away run.
    if (hasWarmedPipelines_)
        return;
    throwIfCancelled(stop, false);
    runWarmupSequence(loaded, rows);
    // Buffers and the peak reading left by the throw-away run are cleared, so they do not show in
    // later reports.
    memory::releaseBufferCache();
    memory::resetPeakMemory();
    hasWarmedPipelines_ = true;
}

// Every path the decodes take, once, on throw-away inputs: a prefill from embeddings, the
// greedy head, cache replication, a batched step with the sampler of each row, the seen
// mask, pruning and a step on the pruned caches. On this machine that maps the weights in
// and sizes the buffers before the first real request.
void TessalySVGActor::runWarmupSequence(const Loaded& loaded, const std::vector<SamplingSettings>& rows) {
    const auto& lm = loaded.model.languageModel();
    const std::int64_t embed = loaded.model.config().projectorConfig.nEmbed;
    // One key-value cache is kept per hidden layer, and each step below reads and extends them
    // all.
    std::vector<TessalySVGKVCache> caches(std::size_t(lm.config().numHiddenLayers));

    // The prefill passes a [1, 4, n_embed] tensor as embeddings with no token ids. The greedy head
    // then reads the hidden state of the last position.
    const Tensor prefill =
        lm.forwardHidden(std::nullopt, Tensor::floats({1, kWarmupPrefillPositions, embed}), &caches);
    (void)loaded.greedyHead(prefill.data<float>() + (kWarmupPrefillPositions - 1) * prefill.dim(2));

    const std::int64_t batch = std::int64_t(rows.size());
    // Replicating the prefilled caches gives one cache row per entry of rows.
    for (auto& cache : caches) cache.replicate(batch);
    // A [batch, 1] column of token id 1 feeds one batched step.
    Tensor ones = Tensor::zeros(DType::I64, {batch, 1});
    std::fill_n(ones.mutableData<std::int64_t>(), batch, 1);
    const Tensor batched = lm.forwardHidden(ones, std::nullopt, &caches);
    const std::int64_t vocab = lm.lmHead().outputs();
    // The logits are laid out row by row, batch × vocab floats in all.
    std::vector<float> logits(std::size_t(batch * vocab));
    lm.lmHead().forward(batched.data<float>(), batch, logits.data());
    // One seen mask is shared by every row's sampling.
    std::vector<bool> seen(std::size_t(vocab), false);
    for (std::int64_t i = 0; i < batch; ++i) {
        std::optional<RowRandomState> state;
        // Rows with a positive temperature get a random state seeded with row index + 1, so the
        // warm-up is deterministic. Greedy rows get null.
        if (rows[std::size_t(i)].temperature > 0)
            state.emplace(std::uint32_t(i + 1));
        (void)SVGTokenSampler::sampleRow(
            std::span<const float>(logits.data() + i * vocab, std::size_t(vocab)), rows[std::size_t(i)],
            &seen, state ? &*state : nullptr);
    }
    // The bound check keeps index 1 inside a mask of size vocab.
    if (vocab > 1)
        seen[1] = true;

    // Caches are pruned to rows 0 and 1, and a step then runs on the first two rows of the token
    // column.
    const std::vector<std::int64_t> keep{0, 1};
    for (auto& cache : caches) cache.prune(keep);
    (void)lm.forwardHidden(ones.leadingRange(0, 2), std::nullopt, &caches);
}

// ---- embeddings and decoding ----------------------------------------------------------

VisionEmbeddingCache::Result TessalySVGActor::embedCached(const std::vector<std::uint8_t>& canvas) {
    // The loader calls ensureLoaded, so callers of embedCached must already hold mutex_.
    VisionEmbeddingCache::Result result = embeddings_.embedCached(canvas, [this] {
        const Loaded loaded = ensureLoaded();
        return VisionEmbeddingCache::Loaded{loaded.model, loaded.tokenizer.promptTokenIDs};
    });
    // The buffer cache is released only when the vision pass actually ran.
    if (!result.cacheHit)
        memory::releaseBufferCache();
    return result;
}

TessalySVGActor::VisionProbe TessalySVGActor::probeVisionCache(
    const std::vector<std::uint8_t>& canvas2048RGB) {
    std::lock_guard lock(mutex_);
    // A cache miss here may load the model and runs the vision pass.
    const VisionEmbeddingCache::Result result = embedCached(canvas2048RGB);
    return {result.visionSeconds, result.cacheHit, result.embeddings.shape()};
}

TessalySVGActor::FastDecode TessalySVGActor::generateFast(const std::vector<std::uint8_t>& canvas2048RGB,
                                                          std::int64_t maxTokens,
                                                          const DecodeProgressCallback& onProgress,
                                                          std::stop_token stop) {
    std::lock_guard lock(mutex_);
    // Cancellation is checked before loading, and again below once the embeddings exist.
    throwIfCancelled(stop, false);
    const Loaded loaded = ensureLoaded();
    // The peak is reset before embedding, so the reported peak covers both vision and decoding.
    memory::resetPeakMemory();
    const VisionEmbeddingCache::Result prompt = embedCached(canvas2048RGB);
    throwIfCancelled(stop, true);
    FastDecode out;
    out.candidate = decodeFastGreedy({loaded.model, loaded.tokenizer, loaded.greedyHead}, prompt.embeddings,
                                     maxTokens, onProgress, stop);
    out.visionSeconds = timing::round4(prompt.visionSeconds);
    out.peakMemoryGB = memory::peakMemoryGB();
    // The buffer cache is released only after the peak has been read into the result.
    memory::releaseBufferCache();
    return out;
}

TessalySVGActor::BestOfNDecode TessalySVGActor::generateBestOfN(const std::vector<std::uint8_t>& canvas2048RGB,
                                                                const std::vector<SamplingSettings>& rows,
                                                                std::int64_t maxTokens,
                                                                const DecodeProgressCallback& onProgress,
                                                                std::stop_token stop) {
    std::lock_guard lock(mutex_);
    throwIfCancelled(stop, false);
    // The empty-list check comes after the first cancellation check and before any loading.
    if (rows.empty())
        throw std::invalid_argument("Best-of-N decoding needs at least one candidate.");
    const Loaded loaded = ensureLoaded();
    memory::resetPeakMemory();
    const VisionEmbeddingCache::Result prompt = embedCached(canvas2048RGB);
    throwIfCancelled(stop, true);
    BestOfNRows decoded = decodeBestOfN({loaded.model, loaded.tokenizer, loaded.greedyHead},
                                        prompt.embeddings, rows, maxTokens, onProgress, stop);
    BestOfNDecode out;
    // The decoder's candidates are moved over unchanged, one per row and in row order.
    out.candidates = std::move(decoded.candidates);
    out.visionSeconds = timing::round4(prompt.visionSeconds);
    out.decodeWallSeconds = decoded.decodeWallSeconds;
    out.peakMemoryGB = memory::peakMemoryGB();
    memory::releaseBufferCache();
    return out;
}

}  // namespace qv::model
