#pragma once
// The second image encoder, a pre-norm transformer with a class token and learned
// absolute positions, and the projector into the decoder's width. Here it takes the first
// encoder's grid as ready patch embeddings and acts as a global transformer over it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/config/model_config.h"
#include "model/nn/layers.h"

namespace qv::model {

class CLIPEncoderLayer {
  public:
    explicit CLIPEncoderLayer(const TessalySVGModelConfig::CLIPEncoderSpec& spec);
    void visit(ModuleVisitor& v, const std::string& path);
    // [B, L, width] → the same shape.
    Tensor operator()(const Tensor& x) const;

  private:
    Tensor selfAttention(const Tensor& x) const;

    std::int64_t width_, heads_;
    float scale_;
    Linear qkvProj_, outProj_;
    LayerNorm layerNorm1_;
    Linear fc1_, fc2_;
    LayerNorm layerNorm2_;
};

class CLIPVisionModel {
  public:
    explicit CLIPVisionModel(const TessalySVGModelConfig::CLIPEncoderSpec& spec);
    void visit(ModuleVisitor& v, const std::string& path);
    // image [B, height, width, channels] (only its batch is read when patch embeddings are
    // given) and optional patch embeddings [B, g, g, width] → [B, 1 + g², width], class token
    // first, with no norm after the last layer.
    Tensor operator()(const Tensor& image, const std::optional<Tensor>& patchEmbeds) const;

    // The position table [P, width] fitted to T tokens: rows after the class row are resized
    // as a square grid with the bicubic kernel; the class row passes unchanged.
    Tensor resizedAbsPos(std::int64_t targetSeqLen) const;

  private:
    TessalySVGModelConfig::CLIPEncoderSpec spec_;
    std::int64_t numPositions_;
    Parameter classEmbedding_;
    Conv2d patchEmbedding_;
    Embedding positionEmbedding_;
    LayerNorm preLayerNorm_;
    std::vector<CLIPEncoderLayer> layers_;
};

// One linear layer from the joined encoder features to the decoder's width.
class MlpProjector {
  public:
    explicit MlpProjector(const TessalySVGModelConfig::ProjectorConfig& config)
        : layers_(config.inputDim, config.nEmbed, true) {}
    void visit(ModuleVisitor& v, const std::string& path) { layers_.visit(v, childPath(path, "layers")); }
    Tensor operator()(const Tensor& x) const { return layers_(x); }

  private:
    Linear layers_;
};

// Throws std::invalid_argument unless the specification can be built.
void validateCLIPSpec(const TessalySVGModelConfig::CLIPEncoderSpec& spec);

}  // namespace qv::model
