// Decoding of "config.json": every key of the decoder, encoder and projector blocks may be
// absent or null and then keeps the record's default; the five top-level keys are required,
// and an optional block that is present must be complete. After decoding, sizes and counts no
// checkpoint holds, meaningless scalars and geometry the model builder cannot use are refused
// here, naming the key, before anything is allocated.

#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/files/regular_file.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "model/config/model_config.h"
#include "model/text/language_model.h"
#include "model/vision/clip_encoder.h"
#include "model/vision/sam_encoder.h"

namespace qv {

using Config = model::TessalySVGModelConfig;

template <>
struct RecordTable<Config::TextConfig> {
    using R = Config::TextConfig;
    static constexpr std::string_view name = "language_config";
    // Without its own count there is one key-value head per attention head.
    static constexpr auto headsOfAttention = [](const R& c) { return c.numAttentionHeads; };
    static constexpr auto members = std::tuple{
        withDefault("vocab_size", &R::vocabSize),
        withDefault("hidden_size", &R::hiddenSize),
        withDefault("intermediate_size", &R::intermediateSize),
        withDefault("moe_intermediate_size", &R::moeIntermediateSize),
        withDefault("num_hidden_layers", &R::numHiddenLayers),
        withDefault("num_attention_heads", &R::numAttentionHeads),
        withDefault("num_key_value_heads", &R::numKeyValueHeads, headsOfAttention),
        withDefault("n_shared_experts", &R::nSharedExperts),
        withDefault("n_routed_experts", &R::nRoutedExperts),
        withDefault("num_experts_per_tok", &R::numExpertsPerTok),
        withDefault("first_k_dense_replace", &R::firstKDenseReplace),
        withDefault("moe_layer_freq", &R::moeLayerFreq),
        withDefault("max_position_embeddings", &R::maxPositionEmbeddings),
        withDefault("rms_norm_eps", &R::rmsNormEps),
        withDefault("rope_theta", &R::ropeTheta),
        withDefault("rope_traditional", &R::ropeTraditional),
        withDefault("attention_bias", &R::attentionBias),
        withDefault("bos_token_id", &R::bosTokenID),
        withDefault("eos_token_id", &R::eosTokenID),
        withDefault("qk_nope_head_dim", &R::qkNopeHeadDim),
        withDefault("qk_rope_head_dim", &R::qkRopeHeadDim),
        withDefault("v_head_dim", &R::vHeadDim),
    };
};

template <>
struct RecordTable<Config::CLIPEncoderSpec> {
    using R = Config::CLIPEncoderSpec;
    static constexpr std::string_view name = "clip-l-14-224";
    // The feed-forward width follows the settled width unless the file names one; a width too
    // large to quadruple is refused by the size limit anyway.
    static constexpr auto quadrupleWidth = [](const R& c) {
        return c.width <= INT64_MAX / 4 && c.width >= INT64_MIN / 4 ? 4 * c.width : c.width;
    };
    static constexpr auto members = std::tuple{
        withDefault("width", &R::width),
        withDefault("layers", &R::layers),
        withDefault("heads", &R::heads),
        withDefault("image_size", &R::imageSize),
        withDefault("patch_size", &R::patchSize),
        withDefault("intermediate_size", &R::intermediateSize, quadrupleWidth),
        withDefault("num_channels", &R::numChannels),
    };
};

template <>
struct RecordTable<Config::SAMViTSpec> {
    using R = Config::SAMViTSpec;
    static constexpr std::string_view name = "sam_vit_b";
    static constexpr auto members = std::tuple{
        withDefault("image_size", &R::imageSize),
        withDefault("patch_size", &R::patchSize),
        withDefault("width", &R::width),
        withDefault("layers", &R::layers),
        withDefault("heads", &R::heads),
        withDefault("window_size", &R::windowSize),
        withDefault("out_chans", &R::outChans),
        withDefault("global_attn_indexes", &R::globalAttnIndexes),
        withDefault("downsample_channels", &R::downsampleChannels),
    };
};

template <>
struct RecordTable<Config::VisionConfig::WidthMap> {
    using R = Config::VisionConfig::WidthMap;
    static constexpr std::string_view name = "width";
    static constexpr auto members = std::tuple{
        field("clip-l-14-224", &R::clip),
        field("sam_vit_b", &R::sam),
    };
};

template <>
struct RecordTable<Config::VisionConfig> {
    using R = Config::VisionConfig;
    static constexpr std::string_view name = "vision_config";
    static constexpr auto members = std::tuple{
        withDefault("image_size", &R::imageSize),
        withDefault("model_type", &R::modelType),
        field("width", &R::width),
    };
};

template <>
struct RecordTable<Config::ProjectorConfig> {
    using R = Config::ProjectorConfig;
    static constexpr std::string_view name = "projector_config";
    static constexpr auto members = std::tuple{
        withDefault("projector_type", &R::projectorType),
        withDefault("input_dim", &R::inputDim),
        withDefault("n_embed", &R::nEmbed),
    };
};

template <>
struct RecordTable<Config::QuantizationConfig> {
    using R = Config::QuantizationConfig;
    static constexpr std::string_view name = "quantization";
    static constexpr auto members = std::tuple{
        field("bits", &R::bits),
        field("group_size", &R::groupSize),
        field("mode", &R::mode),
    };
};

template <>
struct RecordTable<Config::NativeCheckpointMeta> {
    using R = Config::NativeCheckpointMeta;
    static constexpr std::string_view name = "tessaly_svg_mlx";
    static constexpr auto members = std::tuple{
        field("format_version", &R::formatVersion),
        field("precision", &R::precision),
        field("source_revision", &R::sourceRevision),
    };
};

template <>
struct RecordTable<Config> {
    static constexpr std::string_view name = "config";
    static constexpr auto members = std::tuple{
        field("language_config", &Config::languageConfig),
        field("vision_config", &Config::visionConfig),
        field("projector_config", &Config::projectorConfig),
        field("tile_tag", &Config::tileTag),
        field("global_view_pos", &Config::globalViewPos),
        field("quantization", &Config::quantization),
        field("tessaly_svg_mlx", &Config::tessalySVGMLX),
    };
};

namespace model {
namespace {

using nlohmann::json;

const std::string kConfigFileName = "config.json";
// A configuration is a few kilobytes; past this it is none.
constexpr std::size_t kMaxConfigBytes = 1u << 20;

// Sizes past this are no real checkpoint's, and below it every product of three sizes the
// builders form (a weight matrix, a position table) fits 64 bits.
constexpr std::int64_t kMaxSize = std::int64_t(1) << 20;
// Layer counts past this are no real checkpoint's either; the builder makes an object for each
// layer, so without a bound a count alone could take the memory before any weight is read.
constexpr std::int64_t kMaxLayers = 1024;
// Attention heads and experts per layer.
constexpr std::int64_t kMaxHeads = 1024;
constexpr std::int64_t kMaxExperts = 4096;

[[noreturn]] void refuse(const std::string& why) { throw ModelConfigError::invalid(why); }

void requireAtMost(const std::string& key, std::int64_t value, std::int64_t limit) {
    if (value > limit)
        refuse(key + " must not exceed " + std::to_string(limit) + " (it is " + std::to_string(value) + ")");
}

void requirePositiveAtMost(const std::string& key, std::int64_t value, std::int64_t limit) {
    if (value < 1 || value > limit)
        refuse(key + " must lie between 1 and " + std::to_string(limit) + " (it is " + std::to_string(value) + ")");
}

// Sizes and counts past what any checkpoint holds; the builders' own checks below cover the
// lower ends.
void refuseOversizedGeometry(const Config& c) {
    const auto& t = c.languageConfig;
    const std::string text = "language_config.";
    for (const auto& [key, value] : {std::pair{"vocab_size", t.vocabSize}, {"hidden_size", t.hiddenSize},
                                     {"intermediate_size", t.intermediateSize},
                                     {"moe_intermediate_size", t.moeIntermediateSize}})
        requireAtMost(text + key, value, kMaxSize);
    requireAtMost(text + "num_hidden_layers", t.numHiddenLayers, kMaxLayers);
    requireAtMost(text + "num_attention_heads", t.numAttentionHeads, kMaxHeads);
    requireAtMost(text + "num_key_value_heads", t.numKeyValueHeads, kMaxHeads);
    requireAtMost(text + "n_routed_experts", t.nRoutedExperts, kMaxExperts);
    requireAtMost(text + "n_shared_experts", t.nSharedExperts, kMaxExperts);

    const auto& clip = c.visionConfig.width.clip;
    const std::string clipKey = "vision_config.width.clip-l-14-224.";
    for (const auto& [key, value] : {std::pair{"width", clip.width}, {"image_size", clip.imageSize},
                                     {"patch_size", clip.patchSize}, {"intermediate_size", clip.intermediateSize},
                                     {"num_channels", clip.numChannels}})
        requireAtMost(clipKey + key, value, kMaxSize);
    requireAtMost(clipKey + "layers", clip.layers, kMaxLayers);
    requireAtMost(clipKey + "heads", clip.heads, kMaxHeads);

    const auto& sam = c.visionConfig.width.sam;
    const std::string samKey = "vision_config.width.sam_vit_b.";
    for (const auto& [key, value] : {std::pair{"image_size", sam.imageSize}, {"patch_size", sam.patchSize},
                                     {"width", sam.width}, {"window_size", sam.windowSize},
                                     {"out_chans", sam.outChans}})
        requireAtMost(samKey + key, value, kMaxSize);
    for (const std::int64_t channels : sam.downsampleChannels) requireAtMost(samKey + "downsample_channels[]", channels, kMaxSize);
    requireAtMost(samKey + "layers", sam.layers, kMaxLayers);
    requireAtMost(samKey + "heads", sam.heads, kMaxHeads);

    requirePositiveAtMost("projector_config.input_dim", c.projectorConfig.inputDim, kMaxSize);
    requirePositiveAtMost("projector_config.n_embed", c.projectorConfig.nEmbed, kMaxSize);
}

// "0", "-10000", "1e-06": a float as people write it.
std::string shortest(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// The decoder's two scalars. A rotary base below 1 (0 and negative ones included) gives
// frequencies that overflow or are not numbers, a negative or infinite epsilon norms that
// are; decoding would then write nothing usable.
void refuseMeaninglessScalars(const Config::TextConfig& t) {
    if (!std::isfinite(t.ropeTheta) || t.ropeTheta < 1)
        refuse("language_config.rope_theta must be a finite number of at least 1 (it is " +
               shortest(t.ropeTheta) + ")");
    if (!std::isfinite(t.rmsNormEps) || t.rmsNormEps < 0)
        refuse("language_config.rms_norm_eps must be a finite number of at least 0 (it is " +
               shortest(t.rmsNormEps) + ")");
}

// The builders' own checks, run ahead of any allocation.
void refuseUnbuildableGeometry(const Config& c) {
    try {
        validateTextConfig(c.languageConfig);
        validateSAMSpec(c.visionConfig.width.sam);
        validateCLIPSpec(c.visionConfig.width.clip);
    } catch (const std::invalid_argument& e) {
        throw ModelConfigError(kConfigFileName + ": " + e.what());
    }
}

}  // namespace

TessalySVGModelConfig TessalySVGModelConfig::decode(const json& document) {
    Config c;
    try {
        RecordJSON::read(document, c, JSONRecordFamily(kConfigFileName));
    } catch (const JSONRecordError& e) {
        throw ModelConfigError(e.what());
    }
    refuseOversizedGeometry(c);
    refuseMeaninglessScalars(c.languageConfig);
    refuseUnbuildableGeometry(c);
    return c;
}

ModelConfigError ModelConfigError::invalid(const std::string& why) {
    return ModelConfigError(kConfigFileName + ": Invalid model configuration: " + why);
}

TessalySVGModelConfig TessalySVGModelConfig::load(const std::filesystem::path& snapshotDirectory) {
    return decode(json::parse(
        Files::readRegularFile(snapshotDirectory / kConfigFileName, kMaxConfigBytes, Files::Links::follow)));
}

}  // namespace model
}  // namespace qv
