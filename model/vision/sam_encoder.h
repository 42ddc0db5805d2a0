#pragma once
// The first image encoder: a vision transformer over 16-pixel patches whose blocks attend
// within windows, or over the whole grid for the global blocks, with decomposed relative
// positions added to the attention logits; then a convolutional neck and two stride-2
// convolutions. Feature maps are channels-last, [B, H, W, C].

#include <cstdint>
#include <string>
#include <vector>

#include "model/config/model_config.h"
#include "model/nn/layers.h"

namespace qv::model {

class SAMAttention {
  public:
    // Query rows per attention pass of a global block: bounds the logits and their
    // relative-position bias to this many rows over all keys.
    static constexpr std::int64_t kGlobalChunkRows = 1024;

    SAMAttention(std::int64_t dim, std::int64_t numHeads, bool qkvBias, bool useRelPos, std::int64_t inputH,
                 std::int64_t inputW, bool isGlobal);
    void visit(ModuleVisitor& v, const std::string& path);
    // [B, H, W, dim] → the same shape. `chunkRows` overrides the query rows per pass.
    Tensor operator()(const Tensor& x, std::int64_t chunkRows = 0) const;

    // The relative-position embeddings [qSize, kSize, d] from a table [R, d], the table first
    // resized linearly to 2·max(qSize, kSize) − 1 rows when it has another length.
    static std::vector<float> getRelPos(std::int64_t qSize, std::int64_t kSize, const float* relPos,
                                        std::int64_t rows, std::int64_t d);

  private:
    std::int64_t numHeads_, headDim_;
    float scale_;
    bool useRelPos_, isGlobal_;
    Linear qkv_, proj_;
    Parameter relPosH_, relPosW_;
};

class SAMBlock {
  public:
    SAMBlock(std::int64_t dim, std::int64_t numHeads, std::int64_t windowSize, std::int64_t gridSize);
    void visit(ModuleVisitor& v, const std::string& path);
    Tensor operator()(const Tensor& x) const;

    struct Windows {
        Tensor windows;  // [B·(Hp/ws)·(Wp/ws), ws, ws, C]
        std::int64_t paddedH, paddedW;
    };
    // Pads [B, H, W, C] with zeros after the last row and column to multiples of ws and cuts
    // it into windows, image by image, then row of windows, then column.
    static Windows windowPartition(const Tensor& x, std::int64_t ws);
    // The inverse, cropped back to H × W.
    static Tensor windowUnpartition(const Tensor& windows, std::int64_t ws, std::int64_t paddedH,
                                    std::int64_t paddedW, std::int64_t h, std::int64_t w);

  private:
    std::int64_t windowSize_;  // 0: global attention
    LayerNorm norm1_;
    SAMAttention attn_;
    LayerNorm norm2_;
    Linear lin1_, lin2_;
};

class SAMEncoder {
  public:
    explicit SAMEncoder(const TessalySVGModelConfig::SAMViTSpec& spec);
    void visit(ModuleVisitor& v, const std::string& path);
    // [B, N, N, 3] → [B, N/(4p), N/(4p), finalOutChans].
    Tensor operator()(const Tensor& x) const;

  private:
    Tensor withPositions(Tensor x) const;

    TessalySVGModelConfig::SAMViTSpec spec_;
    Conv2d patchEmbed_;
    Parameter posEmbed_;
    std::vector<SAMBlock> blocks_;
    Conv2d neck0_;
    LayerNorm neck1_;
    Conv2d neck2_;
    LayerNorm neck3_;
    Conv2d net2_, net3_;
};

// Throws std::invalid_argument unless the specification can be built.
void validateSAMSpec(const TessalySVGModelConfig::SAMViTSpec& spec);

}  // namespace qv::model
