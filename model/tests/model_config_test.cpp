/*
 * Checks how TessalySVGModelConfig turns config.json into typed settings. Each test starts from
 * minimalConfig, the five required keys with every block empty, and with() changes one value at a
 * JSON pointer. The tests cover the defaults that fill absent keys, defaults that follow other
 * keys, null and misspelled keys, and exact ModelConfigError messages for missing keys, wrong
 * types and out-of-range geometry. The file test shows that load reads config.json from a folder
 * and lets read and parse errors through unchanged.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "model/config/model_config.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/text/language_model.h"

namespace qv::model {
namespace {

using nlohmann::json;

// The smallest file that decodes: the five required keys, every block empty.
json minimalConfig() {
    // The width map must hold both encoder keys, even as empty objects, for decoding to succeed.
    return json::parse(R"({
        "language_config": {},
        "vision_config": {"width": {"clip-l-14-224": {}, "sam_vit_b": {}}},
        "projector_config": {},
        "tile_tag": "2D",
        "global_view_pos": "head"
    })");
}

// operator[] with a json_pointer creates missing parent objects, and a null value is stored as
// null rather than removing the key, which is how the null cases below are built.
json with(const json::json_pointer& at, const json& value) {
    json c = minimalConfig();
    c[at] = value;
    return c;
}

// An almost empty file decodes to the full default geometry checked below.
TEST(ModelConfig, TheFiveRequiredKeysGiveTheDefaultGeometry) {
    const auto c = TessalySVGModelConfig::decode(minimalConfig());
    const auto& t = c.languageConfig;
    EXPECT_EQ(t.vocabSize, 129280);
    EXPECT_EQ(t.hiddenSize, 1280);
    EXPECT_EQ(t.numHiddenLayers, 12);
    EXPECT_EQ(t.numAttentionHeads, 10);
    EXPECT_EQ(t.numKeyValueHeads, 10);
    // 128 = hidden size 1280 / 10 attention heads.
    EXPECT_EQ(t.headDim(), 128);
    // Under the defaults layer 0 is dense and layers 1 to 11 are expert layers.
    EXPECT_FALSE(isMixtureOfExpertsLayer(t, 0));
    for (int layer = 1; layer < 12; ++layer) EXPECT_TRUE(isMixtureOfExpertsLayer(t, layer)) << layer;
    const auto& clip = c.visionConfig.width.clip;
    EXPECT_EQ(clip.width, 1024);
    EXPECT_EQ(clip.layers, 24);
    EXPECT_EQ(clip.intermediateSize, 4096);
    const auto& sam = c.visionConfig.width.sam;
    EXPECT_EQ(sam.width, 768);
    EXPECT_EQ(sam.layers, 12);
    EXPECT_EQ(sam.globalAttnIndexes, (std::vector<std::int64_t>{2, 5, 8, 11}));
    // With no downsample_channels key the SAM output width is 1024.
    EXPECT_EQ(sam.finalOutChans(), 1024);
    EXPECT_EQ(c.projectorConfig.inputDim, 2048);
    EXPECT_EQ(c.projectorConfig.nEmbed, 1280);
    EXPECT_EQ(c.tileTag, "2D");
    EXPECT_FALSE(c.quantization);
    EXPECT_FALSE(c.tessalySVGMLX);
}

TEST(ModelConfig, PresentKeysOverrideAndDependentDefaultsFollowThem) {
    using Check = std::function<void(const TessalySVGModelConfig&)>;
    struct Case {
        const char* name;
        json file;
        Check check;
    };
    const Case cases[] = {
        {"key-value heads follow the attention heads", with("/language_config/num_attention_heads"_json_pointer, 16),
         [](const auto& c) { EXPECT_EQ(c.languageConfig.numKeyValueHeads, 16); }},
        {"CLIP feed-forward width follows the width", with("/vision_config/width/clip-l-14-224/width"_json_pointer, 512),
         [](const auto& c) { EXPECT_EQ(c.visionConfig.width.clip.intermediateSize, 2048); }},
        {"empty downsample list", with("/vision_config/width/sam_vit_b/downsample_channels"_json_pointer, json::array()),
         [](const auto& c) {
             // An empty list falls back to 1024 for the final width and 512 for the first
             // downsample width.
             EXPECT_EQ(c.visionConfig.width.sam.finalOutChans(), 1024);
             EXPECT_EQ(c.visionConfig.width.sam.firstDownsampleChans(), 512);
         }},
        {"one downsample width serves both", with("/vision_config/width/sam_vit_b/downsample_channels"_json_pointer, {256}),
         [](const auto& c) {
             // A single entry serves as both the first and the final downsample width.
             EXPECT_EQ(c.visionConfig.width.sam.finalOutChans(), 256);
             EXPECT_EQ(c.visionConfig.width.sam.firstDownsampleChans(), 256);
         }},
        {"null optional key keeps its default", with("/language_config/hidden_size"_json_pointer, nullptr),
         [](const auto& c) { EXPECT_EQ(c.languageConfig.hiddenSize, 1280); }},
        {"null optional block is absent", with("/quantization"_json_pointer, nullptr),
         [](const auto& c) { EXPECT_FALSE(c.quantization); }},
        {"another spelling is ignored", with("/language_config/hiddenSize"_json_pointer, 64),
         [](const auto& c) { EXPECT_EQ(c.languageConfig.hiddenSize, 1280); }},
        {"a whole number written with a fraction", with("/language_config/num_hidden_layers"_json_pointer, 3.0),
         [](const auto& c) { EXPECT_EQ(c.languageConfig.numHiddenLayers, 3); }},
        {"complete blocks are kept",
         [] {
             // Any text is taken as the quantization mode; the meta block's three keys are all
             // present here, and the refusal cases show each is required.
             json c = minimalConfig();
             c["quantization"] = {{"bits", 4}, {"group_size", 32}, {"mode", "anything"}};
             c["tessaly_svg_mlx"] = {{"format_version", 2}, {"precision", "q8"}, {"source_revision", "x"}};
             return c;
         }(),
         [](const auto& c) {
             ASSERT_TRUE(c.quantization);
             EXPECT_EQ(c.quantization->bits, 4);
             EXPECT_EQ(c.quantization->groupSize, 32);
             ASSERT_TRUE(c.tessalySVGMLX);
             EXPECT_EQ(c.tessalySVGMLX->formatVersion, 2);
         }},
        {"dense and expert layers alternate",
         [] {
             json c = minimalConfig();
             // Replacing the whole language block leaves its other keys at their defaults; with no
             // dense prefix and frequency 2, layers 0, 2 and 4 are expert layers and 1, 3 and 5
             // dense.
             c["language_config"] = {{"first_k_dense_replace", 0}, {"moe_layer_freq", 2}};
             return c;
         }(),
         [](const auto& c) {
             for (int layer = 0; layer < 6; ++layer)
                 EXPECT_EQ(isMixtureOfExpertsLayer(c.languageConfig, layer), layer % 2 == 0) << layer;
         }},
        {"no routed experts makes every layer dense", with("/language_config/n_routed_experts"_json_pointer, 0),
         [](const auto& c) { EXPECT_FALSE(isMixtureOfExpertsLayer(c.languageConfig, 5)); }},
    };
    for (const auto& c : cases) {
        // Tags every failure in this loop with the case's name.
        SCOPED_TRACE(c.name);
        c.check(TessalySVGModelConfig::decode(c.file));
    }
}

// Each message starts with "config.json:" and names the key by its dotted path, with [] for a list
// element; failed geometry checks add "Invalid model configuration:".
TEST(ModelConfig, MissingKeysWrongTypesAndUnbuildableGeometryAreRefusedByName) {
    struct Case {
        const char* name;
        json file;
        const char* message;
    };
    // 1.5 is refused while 3.0 decodes as 3 above; 3e6 and 1e9 are whole-valued floats, so they
    // pass the integer check and fail the layer limit of 1024, printed as integers. Sizes stop at
    // 1048576, layer counts at 1024, rope_theta must be at least 1 and rms_norm_eps at least 0.
    const Case cases[] = {
        {"required key null", with("/tile_tag"_json_pointer, nullptr),
         "config.json: the required key tile_tag is missing"},
        {"required width map missing", with("/vision_config"_json_pointer, json::object()),
         "config.json: the required key vision_config.width is missing"},
        {"encoder spec missing", with("/vision_config/width"_json_pointer, {{"sam_vit_b", json::object()}}),
         "config.json: the required key vision_config.width.clip-l-14-224 is missing"},
        {"quantisation without its mode", with("/quantization"_json_pointer, {{"bits", 8}, {"group_size", 64}}),
         "config.json: the required key quantization.mode is missing"},
        {"meta block incomplete", with("/tessaly_svg_mlx"_json_pointer, {{"format_version", 1}, {"precision", "q8"}}),
         "config.json: the required key tessaly_svg_mlx.source_revision is missing"},
        {"text for a number", with("/language_config/vocab_size"_json_pointer, "big"),
         "config.json: language_config.vocab_size must be an integer"},
        {"fraction for an integer", with("/language_config/vocab_size"_json_pointer, 1.5),
         "config.json: language_config.vocab_size must be an integer"},
        {"number for a flag", with("/language_config/attention_bias"_json_pointer, 1),
         "config.json: language_config.attention_bias must be a boolean"},
        {"list of text", with("/vision_config/width/sam_vit_b/global_attn_indexes"_json_pointer, {"2"}),
         "config.json: vision_config.width.sam_vit_b.global_attn_indexes[] must be an integer"},
        {"block that is a list", with("/projector_config"_json_pointer, json::array()),
         "config.json: projector_config must be an object"},
        {"zero attention heads", with("/language_config/num_attention_heads"_json_pointer, 0),
         "config.json: Invalid model configuration: num_attention_heads must be positive"},
        {"more experts per token than experts", with("/language_config/num_experts_per_tok"_json_pointer, 65),
         "config.json: Invalid model configuration: num_experts_per_tok must lie between 1 and n_routed_experts"},
        {"negative decoder layers", with("/language_config/num_hidden_layers"_json_pointer, -1),
         "config.json: Invalid model configuration: num_hidden_layers must not be negative"},
        {"overflowing embedding", with("/language_config/vocab_size"_json_pointer, std::int64_t(1) << 62),
         "config.json: Invalid model configuration: language_config.vocab_size must not exceed 1048576 (it is "
         "4611686018427387904)"},
        {"decoder layers past any checkpoint's", with("/language_config/num_hidden_layers"_json_pointer, 3e6),
         "config.json: Invalid model configuration: language_config.num_hidden_layers must not exceed 1024 (it is "
         "3000000)"},
        {"a billion decoder layers", with("/language_config/num_hidden_layers"_json_pointer, 1e9),
         "config.json: Invalid model configuration: language_config.num_hidden_layers must not exceed 1024 (it is "
         "1000000000)"},
        {"encoder layers at the size limit", with("/vision_config/width/sam_vit_b/layers"_json_pointer, 1048576),
         "config.json: Invalid model configuration: vision_config.width.sam_vit_b.layers must not exceed 1024 (it "
         "is 1048576)"},
        {"no rotary base", with("/language_config/rope_theta"_json_pointer, 0),
         "config.json: Invalid model configuration: language_config.rope_theta must be a finite number of at least "
         "1 (it is 0)"},
        {"negative rotary base", with("/language_config/rope_theta"_json_pointer, -10000),
         "config.json: Invalid model configuration: language_config.rope_theta must be a finite number of at least "
         "1 (it is -10000)"},
        {"negative norm epsilon", with("/language_config/rms_norm_eps"_json_pointer, -1e-6),
         "config.json: Invalid model configuration: language_config.rms_norm_eps must be a finite number of at "
         "least 0 (it is -1e-06)"},
        {"zero SAM patch size", with("/vision_config/width/sam_vit_b/patch_size"_json_pointer, 0),
         "config.json: Invalid model configuration: SAM encoder patch_size must be positive and at most image_size"},
        {"CLIP heads not dividing the width", with("/vision_config/width/clip-l-14-224/heads"_json_pointer, 7),
         "config.json: Invalid model configuration: CLIP encoder heads must be positive and divide width"},
        {"negative CLIP layers", with("/vision_config/width/clip-l-14-224/layers"_json_pointer, -2),
         "config.json: Invalid model configuration: CLIP encoder layers, intermediate_size, num_channels and "
         "image_size must be positive"},
        {"CLIP width too large to quadruple",
         with("/vision_config/width/clip-l-14-224/width"_json_pointer, std::int64_t(1) << 62),
         "config.json: Invalid model configuration: vision_config.width.clip-l-14-224.width must not exceed "
         "1048576 (it is 4611686018427387904)"},
        {"SAM image whose position table overflows",
         with("/vision_config/width/sam_vit_b/image_size"_json_pointer, std::int64_t(1) << 40),
         "config.json: Invalid model configuration: vision_config.width.sam_vit_b.image_size must not exceed "
         "1048576 (it is 1099511627776)"},
        {"empty projector", with("/projector_config/n_embed"_json_pointer, 0),
         "config.json: Invalid model configuration: projector_config.n_embed must lie between 1 and 1048576 (it is "
         "0)"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE records a case that decoded and goes on, so one miss does not hide the rest;
        // an exception of any other type escapes and fails the whole test.
        try {
            TessalySVGModelConfig::decode(c.file);
            ADD_FAILURE() << c.name << " decoded";
        } catch (const ModelConfigError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

// Gives each load test its own empty folder in dir_.
class ModelConfigFile : public testing::ScratchDirectory {};

TEST_F(ModelConfigFile, LoadReadsTheSnapshotsConfigAndPassesReadAndParseErrorsOn) {
    // With no config.json the read error surfaces as std::system_error, not as a ModelConfigError.
    EXPECT_THROW(TessalySVGModelConfig::load(dir_), std::system_error);
    // Each std::ofstream temporary truncates config.json and closes it at the end of its
    // statement, before load reads it; this content stops mid-object.
    std::ofstream(dir_ / "config.json") << "{\"language_config\":";
    EXPECT_THROW(TessalySVGModelConfig::load(dir_), json::parse_error);
    std::ofstream(dir_ / "config.json") << with("/language_config/hidden_size"_json_pointer, 640).dump();
    // A complete file decodes, and the hidden_size written in it wins over the default 1280.
    EXPECT_EQ(TessalySVGModelConfig::load(dir_).languageConfig.hiddenSize, 640);
}

}  // namespace
}  // namespace qv::model
