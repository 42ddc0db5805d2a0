// Decoding of "config.json": every key of the decoder, encoder and projector blocks may be
// absent or null and then keeps the record's default; the five top-level keys are required,
// and an optional block that is present must be complete. After decoding, geometry the
// model builder cannot use is refused here, before anything is allocated.

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "base/files/text_file.h"
#include "model/config/model_config.h"
#include "model/io/json_record.h"
#include "model/text/language_model.h"
#include "model/vision/clip_encoder.h"
#include "model/vision/sam_encoder.h"

namespace qv::model {
namespace {

using nlohmann::json;
using Config = TessalySVGModelConfig;

const std::string kConfigFileName = "config.json";

using Block = JSONRecordReader;

Config::TextConfig decodeText(const Block& b) {
    Config::TextConfig c;
    b.optional("vocab_size", c.vocabSize);
    b.optional("hidden_size", c.hiddenSize);
    b.optional("intermediate_size", c.intermediateSize);
    b.optional("moe_intermediate_size", c.moeIntermediateSize);
    b.optional("num_hidden_layers", c.numHiddenLayers);
    b.optional("num_attention_heads", c.numAttentionHeads);
    c.numKeyValueHeads = c.numAttentionHeads;
    b.optional("num_key_value_heads", c.numKeyValueHeads);
    b.optional("n_shared_experts", c.nSharedExperts);
    b.optional("n_routed_experts", c.nRoutedExperts);
    b.optional("num_experts_per_tok", c.numExpertsPerTok);
    b.optional("first_k_dense_replace", c.firstKDenseReplace);
    b.optional("moe_layer_freq", c.moeLayerFreq);
    b.optional("max_position_embeddings", c.maxPositionEmbeddings);
    b.optional("rms_norm_eps", c.rmsNormEps);
    b.optional("rope_theta", c.ropeTheta);
    b.optional("rope_traditional", c.ropeTraditional);
    b.optional("attention_bias", c.attentionBias);
    b.optional("bos_token_id", c.bosTokenID);
    b.optional("eos_token_id", c.eosTokenID);
    b.optional("qk_nope_head_dim", c.qkNopeHeadDim);
    b.optional("qk_rope_head_dim", c.qkRopeHeadDim);
    b.optional("v_head_dim", c.vHeadDim);
    return c;
}

Config::CLIPEncoderSpec decodeCLIP(const Block& b) {
    Config::CLIPEncoderSpec c;
    b.optional("width", c.width);
    b.optional("layers", c.layers);
    b.optional("heads", c.heads);
    b.optional("image_size", c.imageSize);
    b.optional("patch_size", c.patchSize);
    // The feed-forward width follows the settled width unless the file names one; a width
    // too large to quadruple is refused by the size limit anyway.
    c.intermediateSize = c.width <= INT64_MAX / 4 && c.width >= INT64_MIN / 4 ? 4 * c.width : c.width;
    b.optional("intermediate_size", c.intermediateSize);
    b.optional("num_channels", c.numChannels);
    return c;
}

Config::SAMViTSpec decodeSAM(const Block& b) {
    Config::SAMViTSpec c;
    b.optional("image_size", c.imageSize);
    b.optional("patch_size", c.patchSize);
    b.optional("width", c.width);
    b.optional("layers", c.layers);
    b.optional("heads", c.heads);
    b.optional("window_size", c.windowSize);
    b.optional("out_chans", c.outChans);
    b.optional("global_attn_indexes", c.globalAttnIndexes);
    b.optional("downsample_channels", c.downsampleChannels);
    return c;
}

Config::VisionConfig decodeVision(const Block& b) {
    Config::VisionConfig c;
    b.optional("image_size", c.imageSize);
    b.optional("model_type", c.modelType);
    const Block width = b.object("width");
    c.width.clip = decodeCLIP(width.object("clip-l-14-224"));
    c.width.sam = decodeSAM(width.object("sam_vit_b"));
    return c;
}

Config::ProjectorConfig decodeProjector(const Block& b) {
    Config::ProjectorConfig c;
    b.optional("projector_type", c.projectorType);
    b.optional("input_dim", c.inputDim);
    b.optional("n_embed", c.nEmbed);
    return c;
}

Config::QuantizationConfig decodeQuantization(const Block& b) {
    return {b.integer("bits"), b.integer("group_size"), b.text("mode")};
}

Config::NativeCheckpointMeta decodeMeta(const Block& b) {
    return {b.integer("format_version"), b.text("precision"), b.text("source_revision")};
}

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

Config decodeRecord(const json& document) {
    const Block top(document, kConfigFileName);
    Config c;
    c.languageConfig = decodeText(top.object("language_config"));
    c.visionConfig = decodeVision(top.object("vision_config"));
    c.projectorConfig = decodeProjector(top.object("projector_config"));
    c.tileTag = top.text("tile_tag");
    c.globalViewPos = top.text("global_view_pos");
    if (top.has("quantization"))
        c.quantization = decodeQuantization(top.object("quantization"));
    if (top.has("tessaly_svg_mlx"))
        c.tessalySVGMLX = decodeMeta(top.object("tessaly_svg_mlx"));
    return c;
}

}  // namespace

TessalySVGModelConfig TessalySVGModelConfig::decode(const json& document) {
    Config c;
    try {
        c = decodeRecord(document);
    } catch (const JSONRecordError& e) {
        throw ModelConfigError(e.what());
    }
    refuseUnbuildableGeometry(c);
    return c;
}

TessalySVGModelConfig TessalySVGModelConfig::load(const std::filesystem::path& snapshotDirectory) {
    return decode(json::parse(Files::readTextFile(snapshotDirectory / kConfigFileName)));
}

}  // namespace qv::model
