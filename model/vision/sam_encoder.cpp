/*
 * Runs the first image encoder on channels-last maps. A strided patch convolution turns pixels
 * into a token grid, and a learned position table is added, resized bicubically when the grid
 * differs. Each block normalizes, attends within zero-padded windows or over the whole grid, then
 * adds an MLP residual. Attention reads queries, keys and values from one fused projection, and a
 * bias callback adds decomposed height and width relative-position terms to each pass's logits.
 * After the blocks come a 1×1 and a 3×3 convolution, each followed by a row-wise norm, then two
 * stride-2 convolutions.
 */
#include "model/vision/sam_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

#include "model/nn/attention.h"
#include "model/nn/ops.h"
#include "model/tensor/thread_pool.h"
#include "model/vision/bicubic.h"
#include "model/vision/channels.h"

namespace qv::model {
namespace {

constexpr float kNormEps = 1e-6f;
// The MLP hidden width is dim·4, for example 768 → 3072.
constexpr double kMlpRatio = 4.0;

// Normalizes x in place over its last axis, treating every leading position as a row: [B, H, W, C]
// gives B·H·W rows of C.
void layerNormRows(const LayerNorm& norm, Tensor& x) {
    norm.apply(x.mutableData<float>(), x.numel() / x.dim(-1));
}

// The [q][k][d] relative-position table as [q][d][k], so that one query's terms for all k
// are sums over d that run side by side.
std::vector<float> keysInner(const std::vector<float>& table, std::int64_t qSize, std::int64_t kSize,
                             std::int64_t d) {
    // The output has the same size; only the last two axes change places within each query, so for
    // d = 2 and k = 3 the entry [a][1][2] comes from [a][2][1].
    std::vector<float> out(table.size());
    for (std::int64_t a = 0; a < qSize; ++a)
        for (std::int64_t k = 0; k < kSize; ++k)
            for (std::int64_t j = 0; j < d; ++j)
                out[std::size_t((a * d + j) * kSize + k)] = table[std::size_t((a * kSize + k) * d + j)];
    return out;
}

// out[k] = Σ_j q[j]·t[j][k] for k < count, each sum taken in order of j from zero as a
// plain loop takes it, four k at a time.
void relativeTerms(const float* q, const float* t, std::int64_t d, std::int64_t count, float* out) {
    using Four = float __attribute__((vector_size(16)));
    // Each lane adds its products in the same j order as the scalar tail, so a key's sum does not
    // depend on whether it falls in a group of four.
    std::int64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        Four sum = {0, 0, 0, 0};
        for (std::int64_t j = 0; j < d; ++j) {
            Four column;
            // memcpy loads four adjacent k of row j without needing 16-byte alignment.
            std::memcpy(&column, t + j * count + k, sizeof column);
            const Four product = q[j] * column;
            sum += product;
        }
        std::memcpy(out + k, &sum, sizeof sum);
    }
    // This loop handles the tail when count is not a multiple of four: count 14 runs k 0–11 in
    // three groups and k 12–13 here.
    for (; k < count; ++k) {
        float sum = 0;
        for (std::int64_t j = 0; j < d; ++j) {
            const float product = q[j] * t[j * count + k];
            sum += product;
        }
        out[k] = sum;
    }
}

}  // namespace

// A window size of 0 and a layer count of 0 both pass: a zero window marks global attention and
// zero layers leaves the block list empty. Requiring imageSize ≥ patchSize keeps the grid
// imageSize / patchSize at one or more.
void validateSAMSpec(const TessalySVGModelConfig::SAMViTSpec& s) {
    auto reject = [](const std::string& why) {
        throw std::invalid_argument("Invalid model configuration: SAM encoder " + why);
    };
    if (s.patchSize <= 0 || s.imageSize < s.patchSize)
        reject("patch_size must be positive and at most image_size");
    if (s.heads <= 0 || s.width <= 0 || s.width % s.heads != 0)
        reject("heads must be positive and divide width");
    if (s.layers < 0 || s.windowSize < 0 || s.outChans <= 0 || s.firstDownsampleChans() <= 0 ||
        s.finalOutChans() <= 0)
        reject("layer counts and channel widths must be positive");
}

// ---- attention ------------------------------------------------------------------------

SAMAttention::SAMAttention(std::int64_t dim, std::int64_t numHeads, bool qkvBias, bool useRelPos,
                           std::int64_t inputH, std::int64_t inputW, bool isGlobal)
    : numHeads_(numHeads),
      headDim_(dim / numHeads),
      scale_(1.0f / std::sqrt(float(dim / numHeads))),
      useRelPos_(useRelPos),
      isGlobal_(isGlobal),
      qkv_(dim, 3 * dim, qkvBias),
      proj_(dim, dim, true) {
    // The tables hold 2·size − 1 rows, one per relative offset from −(size − 1) to size − 1: a
    // 14-wide window gives 27 rows and a 64 grid gives 127.
    relPosH_.shape = {2 * inputH - 1, headDim_};
    relPosW_.shape = {2 * inputW - 1, headDim_};
}

void SAMAttention::visit(ModuleVisitor& v, const std::string& path) {
    qkv_.visit(v, childPath(path, "qkv"));
    proj_.visit(v, childPath(path, "proj"));
    v.parameter(childPath(path, "rel_pos_h"), relPosH_);
    v.parameter(childPath(path, "rel_pos_w"), relPosW_);
}

std::vector<float> SAMAttention::getRelPos(std::int64_t qSize, std::int64_t kSize, const float* relPos,
                                           std::int64_t rows, std::int64_t d) {
    const std::int64_t length = 2 * std::max(qSize, kSize) - 1;
    std::vector<float> table(relPos, relPos + rows * d);
    // A table of another length is resampled linearly with half-cell centres. src is clamped at 0
    // below and i1 at the last row, so edge rows repeat instead of reading outside the table.
    if (rows != length) {
        std::vector<float> resized(static_cast<std::size_t>(length * d));
        const float ratio = float(rows) / float(length);
        for (std::int64_t t = 0; t < length; ++t) {
            const float src = std::max(0.0f, (float(t) + 0.5f) * ratio - 0.5f);
            const std::int64_t i0 = std::int64_t(std::floor(src)), i1 = std::min(i0 + 1, rows - 1);
            const float lambda = src - float(i0);
            for (std::int64_t c = 0; c < d; ++c)
                resized[std::size_t(t * d + c)] =
                    relPos[i0 * d + c] * (1 - lambda) + relPos[i1 * d + c] * lambda;
        }
        table.swap(resized);
    }
    // For equal sizes both scales are 1 and index = a − b + kSize − 1: with 14 positions, a = 0, b
    // = 13 gives row 0 and a = 13, b = 0 gives row 26. Unequal sizes stretch the smaller side so
    // the offsets still span the table; the int64 cast truncates.
    const float qScale = std::max(float(kSize) / float(qSize), 1.0f),
                kScale = std::max(float(qSize) / float(kSize), 1.0f);
    std::vector<float> out(static_cast<std::size_t>(qSize * kSize * d));
    for (std::int64_t a = 0; a < qSize; ++a)
        for (std::int64_t b = 0; b < kSize; ++b) {
            const auto index =
                std::int64_t(float(a) * qScale - float(b) * kScale + float(kSize - 1) * kScale);
            std::memcpy(out.data() + (a * kSize + b) * d, table.data() + index * d,
                        std::size_t(d) * sizeof(float));
        }
    return out;
}

Tensor SAMAttention::operator()(const Tensor& x, std::int64_t chunkRows) const {
    if (x.rank() != 4)
        throw std::invalid_argument("SAM attention expects [B, H, W, C], got " + shapeText(x.shape()));
    // Tokens are taken row-major, token = r·width + c, with n = height·width. For windowed blocks,
    // height and width are both the window size.
    const std::int64_t batch = x.dim(0), height = x.dim(1), width = x.dim(2), dim = x.dim(3);
    const std::int64_t n = height * width, d = headDim_;
    // Each token gets 3·dim floats: queries at 0, keys at dim and values at 2·dim, each split into
    // heads of d floats at offset h·d.
    const Tensor qkv = qkv_(x);
    const float* q = qkv.data<float>();
    std::vector<float> rhT, rwT;
    // Both tables are built on each call from the actual height and width, so windowed and global
    // blocks share this path.
    if (useRelPos_) {
        rhT = keysInner(getRelPos(height, height, relPosH_.floats(), relPosH_.value.dim(0), d), height,
                        height, d);
        rwT =
            keysInner(getRelPos(width, width, relPosW_.floats(), relPosW_.value.dim(0), d), width, width, d);
    }
    AttentionOptions options;
    options.scale = scale_;
    // Unless overridden, a global 64 × 64 grid (n = 4096) runs four passes of 1024 query rows, and
    // a 14 × 14 window (n = 196) runs in one pass.
    options.queryBlockRows =
        chunkRows > 0 ? chunkRows : (isGlobal_ && n > kGlobalChunkRows ? kGlobalChunkRows : n);
    if (useRelPos_) {
        // logit((r, c), (r', c')) += q·Rh[r, r'] + q·Rw[c, c'], computed for the block's rows only.
        options.bias = [&, q](std::int64_t b, std::int64_t h, std::int64_t q0, std::int64_t rows,
                              float* logits) {
            std::vector<float> relH(static_cast<std::size_t>(height)), relW(static_cast<std::size_t>(width));
            for (std::int64_t i = 0; i < rows; ++i) {
                const std::int64_t token = q0 + i, r = token / width, c = token % width;
                const float* qv = q + (b * n + token) * 3 * dim + h * d;
                relativeTerms(qv, rhT.data() + r * d * height, d, height, relH.data());
                relativeTerms(qv, rwT.data() + c * d * width, d, width, relW.data());
                float* row = logits + i * n;
                for (std::int64_t kr = 0; kr < height; ++kr)
                    for (std::int64_t kc = 0; kc < width; ++kc)
                        row[kr * width + kc] += relH[std::size_t(kr)] + relW[std::size_t(kc)];
            }
        };
    }
    Tensor o = Tensor::floats({batch, height, width, dim});
    const std::int64_t tokenStride = 3 * dim;
    // Strides are counted in floats. A batch image spans n·3·dim in qkv and n·dim in o; heads step
    // by d; tokens step by 3·dim in qkv and by dim in o. So o is written directly as [B, H, W,
    // dim].
    attention({batch, numHeads_, numHeads_, n, n, d}, {q, n * tokenStride, d, tokenStride},
              {q + dim, n * tokenStride, d, tokenStride}, {q + 2 * dim, n * tokenStride, d, tokenStride},
              {o.mutableData<float>(), n * dim, d, dim}, options);
    return proj_(o);
}

// ---- block ----------------------------------------------------------------------------

SAMBlock::SAMBlock(std::int64_t dim, std::int64_t numHeads, std::int64_t windowSize, std::int64_t gridSize)
    : windowSize_(windowSize),
      norm1_(dim, kNormEps),
      attn_(dim, numHeads, true, true, windowSize > 0 ? windowSize : gridSize,
            windowSize > 0 ? windowSize : gridSize, windowSize == 0),
      norm2_(dim, kNormEps),
      lin1_(dim, std::int64_t(double(dim) * kMlpRatio), true),
      lin2_(std::int64_t(double(dim) * kMlpRatio), dim, true) {}

void SAMBlock::visit(ModuleVisitor& v, const std::string& path) {
    norm1_.visit(v, childPath(path, "norm1"));
    attn_.visit(v, childPath(path, "attn"));
    norm2_.visit(v, childPath(path, "norm2"));
    lin1_.visit(v, childPath(path, "mlp.lin1"));
    lin2_.visit(v, childPath(path, "mlp.lin2"));
}

SAMBlock::Windows SAMBlock::windowPartition(const Tensor& x, std::int64_t ws) {
    const std::int64_t batch = x.dim(0), h = x.dim(1), w = x.dim(2), c = x.dim(3);
    // The sizes round up to the window: h = 64, ws = 14 gives 64 % 14 = 8, then 14 − 8 = 6, so hp
    // = 70 with five windows down. The outer % ws makes an exact multiple add nothing.
    const std::int64_t hp = h + (ws - h % ws) % ws, wp = w + (ws - w % ws) % ws;
    const std::int64_t across = wp / ws, down = hp / ws;
    Tensor windows = Tensor::floats({batch * down * across, ws, ws, c});
    float* dst = windows.mutableData<float>();
    // Each task copies one source row (b, y), and distinct rows write distinct cells, so tasks
    // never overlap. Padding cells past h and w are never copied into.
    ThreadPool::shared().parallelFor(batch * h, [&](std::int64_t line) {
        const std::int64_t b = line / h, y = line % h;
        for (std::int64_t xpos = 0; xpos < w; ++xpos) {
            // Windows are ordered by image, then window row, then window column; y % ws and xpos %
            // ws place the pixel inside its window.
            const std::int64_t win = (b * down + y / ws) * across + xpos / ws;
            std::memcpy(dst + ((win * ws + y % ws) * ws + xpos % ws) * c,
                        x.data<float>() + ((b * h + y) * w + xpos) * c, std::size_t(c) * sizeof(float));
        }
    });
    return {windows, hp, wp};
}

Tensor SAMBlock::windowUnpartition(const Tensor& windows, std::int64_t ws, std::int64_t hp, std::int64_t wp,
                                   std::int64_t h, std::int64_t w) {
    const std::int64_t across = wp / ws, down = hp / ws, c = windows.dim(3);
    // The batch is recovered from the window count, so ws, paddedH and paddedW must be the values
    // windowPartition returned.
    const std::int64_t batch = windows.dim(0) / (across * down);
    Tensor x = Tensor::floats({batch, h, w, c});
    float* dst = x.mutableData<float>();
    // Reads only the cells inside h × w, which drops the padding.
    ThreadPool::shared().parallelFor(batch * h, [&](std::int64_t line) {
        const std::int64_t b = line / h, y = line % h;
        for (std::int64_t xpos = 0; xpos < w; ++xpos) {
            const std::int64_t win = (b * down + y / ws) * across + xpos / ws;
            std::memcpy(dst + ((b * h + y) * w + xpos) * c,
                        windows.data<float>() + ((win * ws + y % ws) * ws + xpos % ws) * c,
                        std::size_t(c) * sizeof(float));
        }
    });
    return x;
}

Tensor SAMBlock::operator()(const Tensor& x) const {
    // x is cloned because the norm works in place and x is still needed for the first residual.
    Tensor y = x.clone();
    layerNormRows(norm1_, y);
    // In windowed mode, attention sees each window as its own ws × ws map, so padding tokens take
    // part in attention and are cropped afterwards.
    if (windowSize_ >= 1) {
        const Windows parts = windowPartition(y, windowSize_);
        y = windowUnpartition(attn_(parts.windows), windowSize_, parts.paddedH, parts.paddedW, x.dim(1),
                              x.dim(2));
    } else {
        y = attn_(y);
    }
    // This computes y = x + attention(norm1(x)), then out = y + lin2(gelu(lin1(norm2(y)))).
    ops::addInPlace(y.mutableData<float>(), x.data<float>(), x.numel());
    Tensor normed = y.clone();
    layerNormRows(norm2_, normed);
    Tensor hidden = lin1_(normed);
    ops::gelu(hidden.mutableData<float>(), hidden.numel());
    Tensor out = lin2_(hidden);
    ops::addInPlace(out.mutableData<float>(), y.data<float>(), y.numel());
    return out;
}

// ---- encoder --------------------------------------------------------------------------

SAMEncoder::SAMEncoder(const TessalySVGModelConfig::SAMViTSpec& spec)
    : spec_((validateSAMSpec(spec), spec)),
      patchEmbed_(3, spec.width, {spec.patchSize, spec.patchSize, 0}, true),
      neck0_(spec.width, spec.outChans, {1, 1, 0}, false),
      neck1_(spec.outChans, kNormEps),
      neck2_(spec.outChans, spec.outChans, {3, 1, 1}, false),
      neck3_(spec.outChans, kNormEps),
      net2_(spec.outChans, spec.firstDownsampleChans(), {3, 2, 1}, false),
      net3_(spec.firstDownsampleChans(), spec.finalOutChans(), {3, 2, 1}, false) {
    // grid = imageSize / patchSize, for example 1024 / 16 = 64. The comma expression in the
    // initializer validates the spec before spec_ and the convolutions declared after it are
    // built.
    const std::int64_t grid = spec.imageSize / spec.patchSize;
    posEmbed_.shape = {1, grid, grid, spec.width};
    // Listed indexes become global blocks (window 0) sized for the whole grid. Duplicates collapse
    // in the set, and indexes outside [0, layers) select nothing.
    const std::set<std::int64_t> global(spec.globalAttnIndexes.begin(), spec.globalAttnIndexes.end());
    blocks_.reserve(static_cast<std::size_t>(spec.layers));
    for (std::int64_t i = 0; i < spec.layers; ++i)
        blocks_.emplace_back(spec.width, spec.heads, global.count(i) ? 0 : spec.windowSize, grid);
}

// These strings are the slot paths that updateParameters matches against checkpoint tensor names.
void SAMEncoder::visit(ModuleVisitor& v, const std::string& path) {
    patchEmbed_.visit(v, childPath(path, "patch_embed.proj"));
    v.parameter(childPath(path, "pos_embed"), posEmbed_);
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        blocks_[i].visit(v, childPath(path, "blocks." + std::to_string(i)));
    neck0_.visit(v, childPath(path, "neck.0"));
    neck1_.visit(v, childPath(path, "neck.1"));
    neck2_.visit(v, childPath(path, "neck.2"));
    neck3_.visit(v, childPath(path, "neck.3"));
    net2_.visit(v, childPath(path, "net_2"));
    net3_.visit(v, childPath(path, "net_3"));
}

// Adds the learned position table, resized to the grid when the grid differs from the
// table's; the grid height serves both sides, so inputs are square.
Tensor SAMEncoder::withPositions(Tensor x) const {
    // Only dim(1) is compared with the table: a table of 64 with a grid of 32 is resampled to 32 ×
    // 32 through a channels-first copy.
    const std::int64_t grid = x.dim(1), table = posEmbed_.shape[1], width = spec_.width;
    Tensor positions = posEmbed_.value;
    if (grid != table) {
        const Tensor resized = bicubicInterpolate(channelsFirst(positions), grid, grid, false, true);
        positions = channelsLast(resized);
    }
    // The width check comes after any resize, but still before positions are added.
    if (x.dim(2) != grid)
        throw std::invalid_argument("The SAM encoder takes square inputs, got a grid " +
                                    shapeText(x.shape()));
    const float* p = positions.data<float>();
    float* out = x.mutableData<float>();
    // The same table is added to every image of the batch.
    for (std::int64_t b = 0; b < x.dim(0); ++b)
        ops::addInPlace(out + b * grid * grid * width, p, grid * grid * width);
    return x;
}

// A 1024 × 1024 input with patch 16 gives 64 × 64 tokens through the blocks and neck, then 32 × 32
// and 16 × 16 after the two strided convolutions.
Tensor SAMEncoder::operator()(const Tensor& x) const {
    Tensor h = withPositions(patchEmbed_(x));
    for (const auto& block : blocks_) h = block(h);
    h = neck0_(h);
    layerNormRows(neck1_, h);
    h = neck2_(h);
    layerNormRows(neck3_, h);
    return net3_(net2_(h));
}

}  // namespace qv::model
