/*
 * Builds the text decoder from a validated configuration and runs it. DeepseekLanguageModel checks
 * the configuration before any layer exists. DeepseekV2Model owns the embedding, the decoder
 * layers and the final norm. Each DeepseekV2DecoderLayer holds attention plus a dense or
 * mixture-of-experts block, chosen once from its layer index. A forward pass embeds token ids or
 * takes ready embeddings, runs the layers in order, each with its own key-value cache, and
 * normalises the result; visit walks the same members under dotted checkpoint paths.
 */
#include "model/text/language_model.h"

#include <stdexcept>

#include "model/nn/ops.h"

namespace qv::model {
namespace {

// Every configuration error goes through here, so all the messages share one prefix.
[[noreturn]] void reject(const std::string& why) {
    throw std::invalid_argument("Invalid model configuration: " + why);
}

std::variant<DeepseekMLP, OfficialMoE> feedForwardFor(const TessalySVGModelConfig::TextConfig& c,
                                                      std::int64_t layer) {
    if (isMixtureOfExpertsLayer(c, layer))
        return OfficialMoE(c);
    return DeepseekMLP(c.hiddenSize, c.intermediateSize);
}

}  // namespace

bool isMixtureOfExpertsLayer(const TessalySVGModelConfig::TextConfig& c, std::int64_t layer) {
    // With firstKDenseReplace 1 and moeLayerFreq 2, layers 0 and 1 are dense and layers 2, 4, 6
    // get experts. A frequency of 0 or less acts as 1, so the modulo never divides by zero. A
    // config without routed experts is dense throughout.
    if (c.nRoutedExperts < 1 || layer < c.firstKDenseReplace)
        return false;
    return layer % std::max<std::int64_t>(1, c.moeLayerFreq) == 0;
}

void validateTextConfig(const TessalySVGModelConfig::TextConfig& c) {
    if (c.numAttentionHeads <= 0)
        reject("num_attention_heads must be positive");
    if (c.numKeyValueHeads <= 0 || c.numAttentionHeads % c.numKeyValueHeads != 0)
        reject("num_key_value_heads must divide num_attention_heads");
    if (c.headDim() <= 0)
        reject("hidden_size must be at least num_attention_heads");
    if (c.numHiddenLayers < 0)
        reject("num_hidden_layers must not be negative");
    if (c.vocabSize <= 0 || c.intermediateSize < 0 || c.moeIntermediateSize < 0)
        reject("vocab_size and the intermediate sizes must not be negative");
    if (c.nRoutedExperts >= 1 && (c.numExpertsPerTok < 1 || c.numExpertsPerTok > c.nRoutedExperts))
        reject("num_experts_per_tok must lie between 1 and n_routed_experts");
    // Each product below is a weight shape that a layer will allocate, and any invalid_argument
    // from shapeElements becomes the overflow error. Expert counts are clamped to at least 1, so
    // the widths are checked even when no experts are configured.
    try {
        shapeElements({c.vocabSize, c.hiddenSize});
        shapeElements({c.intermediateSize, c.hiddenSize});
        shapeElements({std::max<std::int64_t>(c.nRoutedExperts, 1), c.moeIntermediateSize, c.hiddenSize});
        shapeElements({c.moeIntermediateSize, std::max<std::int64_t>(c.nSharedExperts, 1), c.hiddenSize});
        shapeElements({c.numAttentionHeads, c.headDim(), c.hiddenSize});
    } catch (const std::invalid_argument&) {
        reject("layer sizes overflow");
    }
}

DeepseekV2DecoderLayer::DeepseekV2DecoderLayer(const TessalySVGModelConfig::TextConfig& c,
                                               std::int64_t layerIdx)
    : selfAttn_(c),
      mlp_(feedForwardFor(c, layerIdx)),
      inputLayerNorm_(c.hiddenSize, c.rmsNormEps),
      postAttentionLayerNorm_(c.hiddenSize, c.rmsNormEps) {}

void DeepseekV2DecoderLayer::visit(ModuleVisitor& v, const std::string& path) {
    selfAttn_.visit(v, childPath(path, "self_attn"));
    std::visit([&](auto& block) { block.visit(v, childPath(path, "mlp")); }, mlp_);
    inputLayerNorm_.visit(v, childPath(path, "input_layernorm"));
    postAttentionLayerNorm_.visit(v, childPath(path, "post_attention_layernorm"));
}

Tensor DeepseekV2DecoderLayer::operator()(const Tensor& x, TessalySVGKVCache* cache) const {
    const std::int64_t rows = x.numel() / x.dim(-1);
    // The norm runs on a copy so that x stays intact for the residual add.
    Tensor normed = x.clone();
    inputLayerNorm_.apply(normed.mutableData<float>(), rows);
    // Attention receives this layer's cache, or nullptr when the model runs uncached.
    Tensor h = selfAttn_(normed, cache);
    ops::addInPlace(h.mutableData<float>(), x.data<float>(), x.numel());
    // The normed buffer is reused as the second norm's input, which relies on h having x's shape.
    std::copy_n(h.data<float>(), h.numel(), normed.mutableData<float>());
    postAttentionLayerNorm_.apply(normed.mutableData<float>(), rows);
    Tensor out = Tensor::floats(x.shape());
    // out gets the feed-forward result of whichever block the layer holds; h is then added, giving
    // x + attention + feed-forward.
    std::visit(
        [&](const auto& block) { block.forward(normed.data<float>(), rows, out.mutableData<float>()); },
        mlp_);
    ops::addInPlace(out.mutableData<float>(), h.data<float>(), h.numel());
    return out;
}

DeepseekV2Model::DeepseekV2Model(const TessalySVGModelConfig::TextConfig& c)
    : hidden_(c.hiddenSize), embedTokens_(c.vocabSize, c.hiddenSize), norm_(c.hiddenSize, c.rmsNormEps) {
    layers_.reserve(static_cast<std::size_t>(c.numHiddenLayers));
    for (std::int64_t i = 0; i < c.numHiddenLayers; ++i) layers_.emplace_back(c, i);
}

void DeepseekV2Model::visit(ModuleVisitor& v, const std::string& path) {
    embedTokens_.visit(v, childPath(path, "embed_tokens"));
    for (std::size_t i = 0; i < layers_.size(); ++i)
        layers_[i].visit(v, childPath(path, "layers." + std::to_string(i)));
    norm_.visit(v, childPath(path, "norm"));
}

Tensor DeepseekV2Model::operator()(const std::optional<Tensor>& inputs,
                                   const std::optional<Tensor>& inputsEmbeds,
                                   std::vector<TessalySVGKVCache>* caches) const {
    Tensor h;
    // inputsEmbeds wins when both are given. Token ids are looked up into a fresh F32 [B, L,
    // hidden] tensor.
    if (inputsEmbeds) {
        if (inputsEmbeds->rank() != 3 || inputsEmbeds->dim(2) != hidden_ ||
            inputsEmbeds->dtype() != DType::F32)
            throw std::invalid_argument("inputsEmbeds must be F32 [B, L, " + std::to_string(hidden_) +
                                        "], got " + shapeText(inputsEmbeds->shape()));
        h = *inputsEmbeds;
    } else if (inputs) {
        if (inputs->rank() != 2 || inputs->dtype() != DType::I64)
            throw std::invalid_argument("inputs must be I64 token ids [B, L], got " +
                                        shapeText(inputs->shape()));
        h = Tensor::floats({inputs->dim(0), inputs->dim(1), hidden_});
        embedTokens_.lookup(inputs->data<std::int64_t>(), inputs->numel(), h.mutableData<float>());
    } else {
        throw std::invalid_argument("Either inputs or inputsEmbeds must be supplied.");
    }
    // The cache count is checked before any layer runs, so a mismatch leaves every cache as it
    // was.
    if (caches && caches->size() != layers_.size())
        throw std::invalid_argument("Expected " + std::to_string(layers_.size()) + " key-value caches, got " +
                                    std::to_string(caches->size()));
    for (std::size_t i = 0; i < layers_.size(); ++i) h = layers_[i](h, caches ? &(*caches)[i] : nullptr);
    // The final norm runs on a copy over B·L rows of hidden width.
    Tensor out = h.clone();
    norm_.apply(out.mutableData<float>(), h.numel() / hidden_);
    return out;
}

// The comma expression validates before config_ is copied. Because config_ is declared first,
// model_ and lmHead_ are never built from a rejected configuration.
DeepseekLanguageModel::DeepseekLanguageModel(const TessalySVGModelConfig::TextConfig& c)
    : config_((validateTextConfig(c), c)), model_(c), lmHead_(c.hiddenSize, c.vocabSize, false) {}

void DeepseekLanguageModel::visit(ModuleVisitor& v, const std::string& path) {
    model_.visit(v, childPath(path, "model"));
    lmHead_.visit(v, childPath(path, "lm_head"));
}

}  // namespace qv::model
