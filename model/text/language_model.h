#pragma once
// The language decoder: token embedding, decoder layers (attention then a dense or
// mixture-of-experts feed-forward block, each behind an RMS norm, each added back), and
// the final norm. It stops before the output layer `lmHead`, which the caller applies.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/config/model_config.h"
#include "model/nn/layers.h"
#include "model/text/decoder_attention.h"
#include "model/text/feed_forward.h"
#include "model/text/kv_cache.h"

namespace qv::model {

// Whether decoder layer `layer` gets a mixture-of-experts block.
bool isMixtureOfExpertsLayer(const TessalySVGModelConfig::TextConfig& config, std::int64_t layer);

// Throws std::invalid_argument naming the field when the configuration cannot be built:
// no heads, key-value heads not dividing the heads, negative layer counts, more experts
// per token than experts, or widths whose products overflow.
void validateTextConfig(const TessalySVGModelConfig::TextConfig& config);

class DeepseekV2DecoderLayer {
  public:
    DeepseekV2DecoderLayer(const TessalySVGModelConfig::TextConfig& config, std::int64_t layerIdx);
    void visit(ModuleVisitor& v, const std::string& path);
    Tensor operator()(const Tensor& x, TessalySVGKVCache* cache) const;

    bool isMixtureOfExperts() const { return std::holds_alternative<OfficialMoE>(mlp_); }
    const OfficialMoE* moe() const { return std::get_if<OfficialMoE>(&mlp_); }

  private:
    DeepseekLlamaAttention selfAttn_;
    std::variant<DeepseekMLP, OfficialMoE> mlp_;
    RMSNorm inputLayerNorm_, postAttentionLayerNorm_;
};

class DeepseekV2Model {
  public:
    explicit DeepseekV2Model(const TessalySVGModelConfig::TextConfig& config);
    void visit(ModuleVisitor& v, const std::string& path);

    // inputs: I64 token ids [B, L]; inputsEmbeds: F32 [B, L, hidden]. Exactly one is given.
    // caches: one per layer, in layer order, or none.
    Tensor operator()(const std::optional<Tensor>& inputs, const std::optional<Tensor>& inputsEmbeds,
                      std::vector<TessalySVGKVCache>* caches) const;

    const Embedding& embedTokens() const { return embedTokens_; }
    const std::vector<DeepseekV2DecoderLayer>& layers() const { return layers_; }

  private:
    std::int64_t hidden_;
    Embedding embedTokens_;
    std::vector<DeepseekV2DecoderLayer> layers_;
    RMSNorm norm_;
};

class DeepseekLanguageModel {
  public:
    explicit DeepseekLanguageModel(const TessalySVGModelConfig::TextConfig& config);
    void visit(ModuleVisitor& v, const std::string& path);

    // The final normalised hidden states [B, L, hidden].
    Tensor forwardHidden(const std::optional<Tensor>& inputs, const std::optional<Tensor>& inputsEmbeds,
                         std::vector<TessalySVGKVCache>* caches) const {
        return model_(inputs, inputsEmbeds, caches);
    }

    const DeepseekV2Model& model() const { return model_; }
    const Linear& lmHead() const { return lmHead_; }
    const TessalySVGModelConfig::TextConfig& config() const { return config_; }

  private:
    TessalySVGModelConfig::TextConfig config_;
    DeepseekV2Model model_;
    Linear lmHead_;
};

}  // namespace qv::model
