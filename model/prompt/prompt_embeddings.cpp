/*
 * Turns a 2048x2048 RGB canvas and the prompt's token ids into the prompt's embedding tensor. The
 * canvas is normalised and run through the SAM encoder and then the vision encoder. Their features
 * are joined per grid position and projected, then written into the prompt as image rows, each
 * ending in a newline embedding, with a view separator and token embeddings around them.
 * VisionEmbeddingCache keeps the last result keyed by the canvas's SHA-256 digest, so a repeated
 * canvas skips loading and encoding.
 */
#include "model/prompt/prompt_embeddings.h"
#include "base/strings/strings.h"

#include <cctype>
#include <chrono>
#include <cstring>

namespace qv::model {

using namespace prompt_layout;

TessalySVGActorError TessalySVGActorError::checkpointNotDownloaded(const std::string& precision,
                                                                  const std::string& repository) {
    return TessalySVGActorError(Kind::checkpointNotDownloaded, "No cached " + strings::toUpper(precision) + " checkpoint found (" +
                                                                   repository +
                                                                   "). Download the model first in Settings.");
}

TessalySVGActorError TessalySVGActorError::invalidCanvasByteCount(std::size_t received) {
    return TessalySVGActorError(
        Kind::invalidCanvasByteCount,
        "Expected 2048x2048 RGB buffer (12,582,912 bytes), got " + std::to_string(received) + " bytes.");
}

namespace {

Tensor normalisedCanvas(const std::uint8_t* canvas) {
    Tensor pixels = Tensor::floats({1, kCanvasSide, kCanvasSide, 3});
    float* out = pixels.mutableData<float>();
    for (std::size_t i = 0; i < kCanvasBytes; ++i)
        out[i] = roundToBf16((float(canvas[i]) / 255.0f - 0.5f) * 2.0f);
    return pixels;
}

// CLIP features without the class position, then the SAM features: [1024, clip + sam].
Tensor joinedFeatures(const Tensor& clip, const Tensor& sam) {
    const std::int64_t positions = kGridSide * kGridSide, clipWidth = clip.dim(2), samWidth = sam.dim(3);
    Tensor joined = Tensor::floats({1, positions, clipWidth + samWidth});
    float* out = joined.mutableData<float>();
    for (std::int64_t p = 0; p < positions; ++p) {
        // The (p + 1) offset skips row 0 of the vision output, so it must hold positions + 1 rows.
        std::memcpy(out + p * (clipWidth + samWidth), clip.data<float>() + (p + 1) * clipWidth,
                    std::size_t(clipWidth) * sizeof(float));
        std::memcpy(out + p * (clipWidth + samWidth) + clipWidth, sam.data<float>() + p * samWidth,
                    std::size_t(samWidth) * sizeof(float));
    }
    return joined;
}

}  // namespace

Tensor buildPromptEmbeddings(const TessalySVGModel& model, const std::vector<std::int64_t>& ids,
                             const std::uint8_t* canvas) {
    // Only id 0 and the ids from kSuffixStart on are looked up; the ids in between only fix the
    // prompt's length, since image features and the separator take those slots.
    if (std::int64_t(ids.size()) < kSuffixStart)
        throw std::invalid_argument("The prompt holds " + std::to_string(ids.size()) +
                                    " ids, fewer than its " + std::to_string(kSuffixStart) +
                                    " fixed positions");
    const Tensor pixels = normalisedCanvas(canvas);
    const Tensor sam = model.samModel()(pixels);
    if (sam.dim(1) != kGridSide || sam.dim(2) != kGridSide)
        throw std::invalid_argument("The image encoders give a grid of " + shapeText(sam.shape()) +
                                    "; the prompt lays out 32 x 32 image features");
    const Tensor clip = model.visionModel()(pixels, sam);
    const Tensor projected = model.projector()(joinedFeatures(clip, sam));
    const std::int64_t n = projected.dim(2), length = std::int64_t(ids.size());
    const Embedding& tokens = model.languageModel().model().embedTokens();

    Tensor prompt = Tensor::floats({1, length, n});
    float* out = prompt.mutableData<float>();
    tokens.lookup(ids.data(), 1, out);
    for (std::int64_t row = 0; row < kGridSide; ++row) {
        // After position 0 each grid row takes kGridSide + 1 slots, with the newline in the last
        // one; with 32 rows, row 1 starts at 1 + 33 = 34.
        float* line = out + (1 + row * (kGridSide + 1)) * n;
        std::memcpy(line, projected.data<float>() + row * kGridSide * n,
                    std::size_t(kGridSide * n) * sizeof(float));
        std::memcpy(line + kGridSide * n, model.imageNewline(), std::size_t(n) * sizeof(float));
    }
    std::memcpy(out + kSeparatorPosition * n, model.viewSeparator(), std::size_t(n) * sizeof(float));
    tokens.lookup(ids.data() + kSuffixStart, length - kSuffixStart, out + kSuffixStart * n);
    return prompt;
}

VisionEmbeddingCache::Result VisionEmbeddingCache::embedCached(const std::vector<std::uint8_t>& canvas,
                                                               const std::function<Loaded()>& ensureLoaded) {
    if (canvas.size() != kCanvasBytes)
        throw TessalySVGActorError::invalidCanvasByteCount(canvas.size());
    const Sha256::Digest key = Sha256::digest(canvas.data(), canvas.size());
    // The emptiness check makes a cleared or never-filled cache miss even when the keys compare
    // equal; a hit reports zero seconds.
    if (cachedEmbedKey_ == key && !cachedEmbeds_.empty())
        return {cachedEmbeds_, 0.0, true};
    // The model is loaded only on a miss.
    const Loaded loaded = ensureLoaded();
    const auto start = std::chrono::steady_clock::now();
    Tensor embeddings = buildPromptEmbeddings(loaded.model, loaded.promptTokenIDs, canvas.data());
    // Key and tensor are stored only after the build returns, so a build that throws leaves the
    // previous entry in place.
    cachedEmbedKey_ = key;
    cachedEmbeds_ = embeddings;
    // The reported seconds cover the embedding build only, not ensureLoaded.
    return {embeddings, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            false};
}

void VisionEmbeddingCache::clear() {
    // Both are reset, so the next call for any canvas rebuilds.
    cachedEmbedKey_.reset();
    cachedEmbeds_ = Tensor();
}

}  // namespace qv::model
