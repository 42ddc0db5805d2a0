#pragma once
// The decoder's prompt as input embeddings: the begin-of-sentence token, the canvas's
// 32 × 32 projected image features laid out row by row with the newline vector after each
// row, the separator vector, then the prompt's suffix tokens. A one-entry cache keyed by
// the canvas's SHA-256 digest lets a repeated decode of the same canvas skip the encoders.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/encoding/sha256.h"
#include "model/tensor/tensor.h"
#include "model/tessaly_svg_model.h"

namespace qv::model {

// The model actor's errors: a checkpoint missing from the cache, and a canvas of the wrong size.
class TessalySVGActorError : public std::runtime_error {
  public:
    enum class Kind { checkpointNotDownloaded, invalidCanvasByteCount };
    TessalySVGActorError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    // precision: "q8" or "bf16"; repository: the precision's hub repository id.
    static TessalySVGActorError checkpointNotDownloaded(const std::string& precision, const std::string& repository);
    static TessalySVGActorError invalidCanvasByteCount(std::size_t received);
    Kind kind;
};

namespace prompt_layout {
constexpr std::int64_t kCanvasSide = 2048;
constexpr std::size_t kCanvasBytes = std::size_t(kCanvasSide * kCanvasSide * 3);
constexpr std::int64_t kGridSide = 32;                               // image features per row and column
constexpr std::int64_t kImageVectors = kGridSide * (kGridSide + 1);  // 1056, newlines included
constexpr std::int64_t kSeparatorPosition = 1 + kImageVectors;       // 1057
constexpr std::int64_t kSuffixStart = kSeparatorPosition + 1;        // 1058
}  // namespace prompt_layout

// Steps of one miss: normalise the canvas (2048 × 2048 × 3 bytes of RGB) into [−1, 1] at bf16
// precision, run both encoders and the projector, and lay out the prompt [1, P, n_embed]
// for the tokenizer's prompt ids (P of them). Throws std::invalid_argument when the
// encoders give another grid than 32 × 32 or the ids are fewer than 1058.
Tensor buildPromptEmbeddings(const TessalySVGModel& model, const std::vector<std::int64_t>& promptTokenIDs,
                             const std::uint8_t* canvas);

class VisionEmbeddingCache {
  public:
    struct Result {
        Tensor embeddings;
        double visionSeconds = 0;
        bool cacheHit = false;
    };
    // What a miss needs; called only on a miss, after the digest, and may throw (loading).
    struct Loaded {
        const TessalySVGModel& model;
        const std::vector<std::int64_t>& promptTokenIDs;
    };

    // The prompt embeddings of the canvas: the cached ones when the digest matches, else
    // computed and cached. Throws TessalySVGActorError for a canvas of the wrong length
    // before hashing or loading; an error while loading or computing leaves the entry.
    Result embedCached(const std::vector<std::uint8_t>& canvas, const std::function<Loaded()>& ensureLoaded);
    void clear();

  private:
    std::optional<Sha256::Digest> cachedEmbedKey_;
    Tensor cachedEmbeds_;
};

}  // namespace qv::model
