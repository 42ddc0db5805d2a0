// Decoding of "config.json": every key of the decoder, encoder and projector blocks may be
// absent or null and then keeps the record's default; the five top-level keys are required,
// and an optional block that is present must be complete. After decoding, geometry the
// model builder cannot use is refused here, before anything is allocated.

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "base/files/text_file.h"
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

// Encoder and projector sizes past this are no real checkpoint's, and below it every product
// of three sizes the builders form (a weight matrix, a position table) fits 64 bits.
constexpr std::int64_t kMaxEncoderSize = std::int64_t(1) << 20;

bool withinEncoderLimit(std::initializer_list<std::int64_t> sizes) {
    return std::all_of(sizes.begin(), sizes.end(), [](std::int64_t v) { return v <= kMaxEncoderSize; });
}

[[noreturn]] void refuse(const std::string& why) {
    throw ModelConfigError(kConfigFileName + ": Invalid model configuration: " + why);
}

// The builders' own checks, run ahead of any allocation, plus size limits for the encoders
// and the projector, whose builders check no products.
void refuseUnbuildableGeometry(const Config& c) {
    const auto& sam = c.visionConfig.width.sam;
    const auto& clip = c.visionConfig.width.clip;
    const auto& p = c.projectorConfig;
    if (!withinEncoderLimit({sam.imageSize, sam.patchSize, sam.width, sam.layers, sam.heads, sam.windowSize,
                             sam.outChans, sam.firstDownsampleChans(), sam.finalOutChans()}) ||
        !withinEncoderLimit({clip.width, clip.layers, clip.heads, clip.imageSize, clip.patchSize,
                             clip.intermediateSize, clip.numChannels}))
        refuse("encoder sizes must not exceed " + std::to_string(kMaxEncoderSize));
    if (p.inputDim <= 0 || p.nEmbed <= 0 || !withinEncoderLimit({p.inputDim, p.nEmbed}))
        refuse("projector input_dim and n_embed must be positive and at most " + std::to_string(kMaxEncoderSize));
    try {
        validateTextConfig(c.languageConfig);
        validateSAMSpec(sam);
        validateCLIPSpec(clip);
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
    refuseUnbuildableGeometry(c);
    return c;
}

TessalySVGModelConfig TessalySVGModelConfig::load(const std::filesystem::path& snapshotDirectory) {
    return decode(json::parse(Files::readTextFile(snapshotDirectory / kConfigFileName)));
}

}  // namespace model
}  // namespace qv
