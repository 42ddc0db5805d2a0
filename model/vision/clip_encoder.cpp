/*
 * Runs a CLIP-style vision transformer over a batch of images. The model turns images into a patch
 * grid, or takes a ready-made one, and prepends the class embedding. It adds a position table,
 * resized bicubically when the grid side differs from the trained one, normalises, and passes the
 * tokens through the encoder layers. Each layer applies pre-norm self-attention over a packed
 * query-key-value projection, then a quickGelu MLP, each added back to its input. visit names
 * every parameter under checkpoint-style paths.
 */
#include "model/vision/clip_encoder.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/nn/attention.h"
#include "model/nn/ops.h"
#include "model/vision/bicubic.h"
#include "model/vision/channels.h"

namespace qv::model {
namespace {

std::int64_t positionCount(const TessalySVGModelConfig::CLIPEncoderSpec& s) {
    // An image size of 224 with patch size 14 gives a 16×16 grid and 257 positions, one extra for
    // the class token.
    const std::int64_t side = s.imageSize / s.patchSize;
    return side * side + 1;
}

void normRows(const LayerNorm& norm, Tensor& x) {
    norm.apply(x.mutableData<float>(), x.numel() / x.dim(-1));
}

}  // namespace

void validateCLIPSpec(const TessalySVGModelConfig::CLIPEncoderSpec& s) {
    auto reject = [](const std::string& why) {
        throw std::invalid_argument("Invalid model configuration: CLIP encoder " + why);
    };
    if (s.patchSize <= 0)
        reject("patch_size must be positive");
    if (s.heads <= 0 || s.width <= 0 || s.width % s.heads != 0)
        reject("heads must be positive and divide width");
    // Requiring image_size to be at least patch_size keeps the grid side at 1 or more.
    if (s.layers < 0 || s.intermediateSize <= 0 || s.numChannels <= 0 || s.imageSize < s.patchSize)
        reject("layers, intermediate_size, num_channels and image_size must be positive");
}

CLIPEncoderLayer::CLIPEncoderLayer(const TessalySVGModelConfig::CLIPEncoderSpec& s)
    : width_(s.width),
      heads_(s.heads),
      scale_(1.0f / std::sqrt(float(s.width / s.heads))),
      qkvProj_(s.width, 3 * s.width, true),
      outProj_(s.width, s.width, true),
      layerNorm1_(s.width, s.layerNormEps),
      fc1_(s.width, s.intermediateSize, true),
      fc2_(s.intermediateSize, s.width, true),
      layerNorm2_(s.width, s.layerNormEps) {}

void CLIPEncoderLayer::visit(ModuleVisitor& v, const std::string& path) {
    qkvProj_.visit(v, childPath(path, "self_attn.qkv_proj"));
    outProj_.visit(v, childPath(path, "self_attn.out_proj"));
    layerNorm1_.visit(v, childPath(path, "layer_norm1"));
    fc1_.visit(v, childPath(path, "mlp.fc1"));
    fc2_.visit(v, childPath(path, "mlp.fc2"));
    layerNorm2_.visit(v, childPath(path, "layer_norm2"));
}

Tensor CLIPEncoderLayer::selfAttention(const Tensor& x) const {
    const std::int64_t batch = x.dim(0), length = x.dim(1), d = width_ / heads_, stride = 3 * width_;
    const Tensor qkv = qkvProj_(x);
    const float* q = qkv.data<float>();
    Tensor o = Tensor::floats(x.shape());
    AttentionOptions options;
    options.scale = scale_;
    // Queries, keys and values are read in place from the packed projection at offsets 0, width_
    // and 2·width_ of each 3·width_ row, so no split copy is made. Outputs land in rows of width_.
    attention({batch, heads_, heads_, length, length, d}, {q, length * stride, d, stride},
              {q + width_, length * stride, d, stride}, {q + 2 * width_, length * stride, d, stride},
              {o.mutableData<float>(), length * width_, d, width_}, options);
    return outProj_(o);
}

Tensor CLIPEncoderLayer::operator()(const Tensor& x) const {
    // Both sublayers normalise a copy, so the unnormalised input stays available for the residual
    // add.
    Tensor normed = x.clone();
    normRows(layerNorm1_, normed);
    Tensor r = selfAttention(normed);
    ops::addInPlace(r.mutableData<float>(), x.data<float>(), x.numel());
    normed = r.clone();
    normRows(layerNorm2_, normed);
    Tensor hidden = fc1_(normed);
    ops::quickGelu(hidden.mutableData<float>(), hidden.numel());
    Tensor out = fc2_(hidden);
    ops::addInPlace(out.mutableData<float>(), r.data<float>(), r.numel());
    return out;
}

CLIPVisionModel::CLIPVisionModel(const TessalySVGModelConfig::CLIPEncoderSpec& spec)
    : spec_((validateCLIPSpec(spec), spec)),
      numPositions_(positionCount(spec)),
      patchEmbedding_(spec.numChannels, spec.width, {spec.patchSize, spec.patchSize, 0}, false),
      positionEmbedding_(positionCount(spec), spec.width),
      preLayerNorm_(spec.width, spec.layerNormEps) {
    classEmbedding_.shape = {spec.width};
    layers_.reserve(static_cast<std::size_t>(spec.layers));
    // One layer is built per spec.layers; with zero layers, the embeddings after the pre-norm are
    // the output.
    for (std::int64_t i = 0; i < spec.layers; ++i) layers_.emplace_back(spec);
}

void CLIPVisionModel::visit(ModuleVisitor& v, const std::string& path) {
    v.parameter(childPath(path, "embeddings.class_embedding"), classEmbedding_);
    patchEmbedding_.visit(v, childPath(path, "embeddings.patch_embedding"));
    positionEmbedding_.visit(v, childPath(path, "embeddings.position_embedding"));
    preLayerNorm_.visit(v, childPath(path, "pre_layrnorm"));
    for (std::size_t i = 0; i < layers_.size(); ++i)
        layers_[i].visit(v, childPath(path, "transformer.layers." + std::to_string(i)));
}

Tensor CLIPVisionModel::resizedAbsPos(std::int64_t targetSeqLen) const {
    const std::int64_t width = spec_.width;
    Tensor table = Tensor::floats({numPositions_, width});
    std::vector<std::int64_t> ids(static_cast<std::size_t>(numPositions_));
    for (std::int64_t i = 0; i < numPositions_; ++i) ids[std::size_t(i)] = i;
    positionEmbedding_.lookup(ids.data(), numPositions_, table.mutableData<float>());
    // src is the trained grid side. dst is recovered from a token count that includes the class
    // token, and truncation drops that token: 257 tokens give 16.
    const auto src = std::int64_t(std::sqrt(double(numPositions_ - 1)));
    const auto dst = std::int64_t(std::sqrt(double(targetSeqLen)));
    if (src == dst)
        return table;
    // Only the grid rows are resized; the class row 0 is copied unchanged into row 0 of the
    // result.
    const Tensor grid = table.leadingRange(1, 1 + src * src).reshaped({1, src, src, width});
    // The table is channels-last, so it is moved to channels-first for the bicubic kernel and back
    // again, with antialiasing on and corners unaligned.
    const Tensor resized = channelsLast(bicubicInterpolate(channelsFirst(grid), dst, dst, false, true));
    Tensor out = Tensor::floats({dst * dst + 1, width});
    std::memcpy(out.mutableData<float>(), table.data<float>(), std::size_t(width) * sizeof(float));
    std::memcpy(out.mutableData<float>() + width, resized.data<float>(),
                std::size_t(dst * dst * width) * sizeof(float));
    return out;
}

Tensor CLIPVisionModel::operator()(const Tensor& image, const std::optional<Tensor>& patchEmbeds) const {
    const std::int64_t batch = image.dim(0), width = spec_.width;
    // Supplied patch embeddings replace the convolution; the image then only supplies the batch
    // size.
    const Tensor patches = patchEmbeds ? *patchEmbeds : patchEmbedding_(image);
    if (patches.rank() != 4 || patches.dim(0) != batch || patches.dim(3) != width ||
        patches.dtype() != DType::F32)
        throw std::invalid_argument("CLIP patch embeddings must be F32 [" + std::to_string(batch) +
                                    ", g, g, " + std::to_string(width) + "], got " +
                                    shapeText(patches.shape()));
    const std::int64_t grid = patches.dim(1) * patches.dim(2), tokens = grid + 1;
    const Tensor positions = resizedAbsPos(tokens);
    // The table has dst·dst + 1 rows, so a grid such as 16×24 fails this check: 385 tokens give
    // dst 19 and only 362 rows.
    if (positions.dim(0) != tokens)
        throw std::invalid_argument("CLIP patch grid " + shapeText(patches.shape()) + " is not square");
    Tensor h = Tensor::floats({batch, tokens, width});
    float* out = h.mutableData<float>();
    // Every image gets the class embedding followed by its own grid rows, and the same position
    // table is added to each of them.
    for (std::int64_t b = 0; b < batch; ++b) {
        float* rows = out + b * tokens * width;
        std::memcpy(rows, classEmbedding_.floats(), std::size_t(width) * sizeof(float));
        std::memcpy(rows + width, patches.data<float>() + b * grid * width,
                    std::size_t(grid * width) * sizeof(float));
        ops::addInPlace(rows, positions.data<float>(), tokens * width);
    }
    normRows(preLayerNorm_, h);
    for (const auto& layer : layers_) h = layer(h);
    return h;
}

}  // namespace qv::model
