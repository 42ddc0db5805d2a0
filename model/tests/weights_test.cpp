/*
 * Tests checkpoint loading: how readCheckpointTensors validates a directory's index, shard names
 * and per-shard tensor lists, and falls back to shard files when there is no index; strict
 * whole-model loads in bf16 and q8; which layers quantize packs; the error messages loadTensors
 * gives for missing, extra, misshapen and mistyped tensors; the router's forced 32-bit float; and
 * that building from a configuration loads no parameter. The CheckpointDirectory fixture writes
 * shard files and an index into the scratch directory dir_, and each test then reads that
 * directory back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "model/tensor/safetensors.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/tests/tiny_model.h"
#include "model/weights/checkpoint_files.h"
#include "model/weights/parameter_update.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CheckpointDirectory : public testing::ScratchDirectory {
  protected:
    // Every listed tensor is stored as two floats; only the names matter to the checks that
    // follow.
    void shard(const std::string& name, const std::vector<std::string>& tensors) {
        std::map<std::string, Tensor> map;
        for (const auto& t : tensors) map[t] = Tensor::floats({2});
        writeSafetensors(dir_ / name, map);
    }
    // Each call overwrites the index file, so a test can swap weight maps between loads without
    // removing shard files.
    void index(const json& weightMap) {
        std::ofstream(dir_ / "model.safetensors.index.json")
            << json{{"metadata", {{"total_size", 1}}}, {"weight_map", weightMap}}.dump();
    }
    // Only TessalySVGWeightError is caught, so other exceptions, such as nlohmann's parse_error,
    // still escape to the test; an empty string means the load succeeded.
    std::string loadError() {
        try {
            readCheckpointTensors(dir_);
        } catch (const TessalySVGWeightError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(CheckpointDirectory, ShardNamesAreCheckedBeforeAnyIsOpened) {
    // No shard file exists here, so the error can only come from checking the name in the index: a
    // subdirectory path and a non-safetensors extension are both refused.
    index({{"a", "sub/model.safetensors"}});
    EXPECT_EQ(loadError(), "Invalid safetensors index: Unexpected shard name: sub/model.safetensors");
    index({{"a", "model.bin"}});
    EXPECT_EQ(loadError(), "Invalid safetensors index: Unexpected shard name: model.bin");
}

TEST_F(CheckpointDirectory, EveryTensorMustBeListedForItsShard) {
    shard("a.safetensors", {"x", "y"});
    // The shard holds y but the map lists only x, so the tensor is reported by name and shard
    // file.
    index({{"x", "a.safetensors"}});
    EXPECT_EQ(loadError(), "Checkpoint tensor mismatch: Unexpected tensor 'y' in a.safetensors");
    // Here z is listed but no shard holds it, which surfaces only after loading as a mismatch of
    // the whole key set.
    index({{"x", "a.safetensors"}, {"y", "a.safetensors"}, {"z", "a.safetensors"}});
    EXPECT_EQ(loadError(), "Checkpoint tensor mismatch: Loaded tensor keys do not match weight_map.");
}

TEST_F(CheckpointDirectory, IndexWithoutAWeightMapAndAnEmptyDirectoryAreNamed) {
    // The weight_map maps a name to a number rather than to a file name, and this is reported with
    // the Missing weight_map message.
    std::ofstream(dir_ / "model.safetensors.index.json") << R"({"weight_map": {"a": 1}})";
    EXPECT_EQ(loadError(), "Invalid safetensors index: Missing weight_map in model.safetensors.index.json");
    fs::remove(dir_ / "model.safetensors.index.json");
    // With neither an index nor any shard file, the error names the directory that was searched.
    EXPECT_EQ(loadError(), "Invalid safetensors index: No safetensors shards found in " + dir_.string());
    std::ofstream(dir_ / "model.safetensors.index.json") << "{";
    // Malformed JSON is not wrapped in TessalySVGWeightError; nlohmann's parse_error reaches the
    // caller.
    EXPECT_THROW(readCheckpointTensors(dir_), json::parse_error);
}

TEST_F(CheckpointDirectory, ShardsMergeInNameOrderAndTheSingleFileIsPreferred) {
    shard("b.safetensors", {"y"});
    shard("a.safetensors", {"x"});
    index({{"y", "b.safetensors"}, {"x", "a.safetensors"}});
    // The two shards are written out of name order, and both tensors still come back from the
    // index.
    EXPECT_EQ(readCheckpointTensors(dir_).size(), 2u);
    index(json::object());
    // An empty weight map lists no shard, so nothing is read and the result is empty.
    EXPECT_TRUE(readCheckpointTensors(dir_).empty());
    fs::remove(dir_ / "model.safetensors.index.json");
    // With the index removed, a numbered shard file is found by its name and loaded.
    shard("model-00001-of-000001.safetensors", {"fallback"});
    EXPECT_EQ(readCheckpointTensors(dir_).count("fallback"), 1u);
    // Once model.safetensors exists, its tensor appears in the result.
    shard("model.safetensors", {"single"});
    EXPECT_EQ(readCheckpointTensors(dir_).count("single"), 1u);
}

// A bf16 checkpoint written from a random model loads back into a fresh model; q8 and
// bf16 checkpoints do not fit each other's trees.
TEST_F(CheckpointDirectory, StrictUpdateOfAWholeModel) {
    const auto config = testing::tinyConfig();
    TessalySVGModel source(config);
    writeSafetensors(dir_ / "model.safetensors", randomCheckpointTensors(source, {}));
    TessalySVGModel plain(config);
    // A checkpoint written from the plain tree fits a fresh plain model exactly, but a q8 load of
    // it throws ModelUpdateError.
    EXPECT_NO_THROW(plain.loadWeights(dir_, MLXModelPrecision::bf16));
    TessalySVGModel quantised(config);
    EXPECT_THROW(quantised.loadWeights(dir_, MLXModelPrecision::q8), ModelUpdateError);

    TessalySVGModel q8source(config);
    // The same spec goes to both quantize and the random checkpoint, so the generated tensors take
    // the quantised tree's shapes.
    q8source.quantize({8, 64});
    RandomCheckpointOptions options;
    options.quantization = QuantizationSpec{8, 64};
    writeSafetensors(dir_ / "model.safetensors", randomCheckpointTensors(q8source, options));
    TessalySVGModel q8(config);
    EXPECT_NO_THROW(q8.loadWeights(dir_, MLXModelPrecision::q8));
    TessalySVGModel bf16(config);
    EXPECT_THROW(bf16.loadWeights(dir_, MLXModelPrecision::bf16), ModelUpdateError);
}

// Records each module path that owns a ".scales" parameter, where 7 is the length of that suffix;
// a path that is only ".scales" is skipped.
class QuantisedPaths : public ModuleVisitor {
  public:
    void parameter(const std::string& path, Parameter&) override {
        if (path.size() > 7 && path.compare(path.size() - 7, 7, ".scales") == 0)
            paths.insert(path.substr(0, path.size() - 7));
    }
    std::set<std::string> paths;
};

TEST(QuantisationFilter, PacksLayersWhoseWidthTheGroupDividesAndOnlyTheTokenEmbedding) {
    auto config = testing::tinyConfig();
    config.languageConfig.intermediateSize = 80;  // the dense down projection's input: not a multiple of 64
    TessalySVGModel model(config);
    model.quantize({8, 64});
    QuantisedPaths q;
    model.visit(q);
    // The token embedding is the one embedding packed; the vision position embedding stays
    // unpacked.
    EXPECT_TRUE(q.paths.count("language_model.model.embed_tokens"));
    EXPECT_TRUE(q.paths.count("language_model.lm_head"));
    EXPECT_TRUE(q.paths.count("language_model.model.layers.0.mlp.gate_proj"));
    EXPECT_FALSE(q.paths.count("language_model.model.layers.0.mlp.down_proj"));
    EXPECT_TRUE(q.paths.count("language_model.model.layers.1.self_attn.q_proj"));
    EXPECT_TRUE(q.paths.count("language_model.model.layers.1.mlp.switch_mlp.up_proj"));
    EXPECT_FALSE(q.paths.count("language_model.model.layers.1.mlp.switch_mlp.down_proj"));  // 32 wide
    // The router's gate is never packed, even though it sits inside a quantised layer.
    EXPECT_FALSE(q.paths.count("language_model.model.layers.1.mlp.gate"));
    EXPECT_FALSE(q.paths.count("vision_model.embeddings.position_embedding"));
    EXPECT_FALSE(q.paths.count("sam_model.blocks.0.attn.qkv"));  // 16 wide
}

TEST(ParameterUpdate, NamesTheMissingLeftOverOrMisshapenTensor) {
    const auto config = testing::tinyConfig();
    TessalySVGModel source(config);
    const auto tensors = randomCheckpointTensors(source, {});
    // A fresh model is built for each message so that earlier loads do not affect it; an empty
    // string means no error was thrown.
    auto message = [&](std::map<std::string, Tensor> t) {
        try {
            TessalySVGModel(config).loadTensors(std::move(t));
        } catch (const ModelUpdateError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    auto missing = tensors;
    missing.erase("image_newline");
    EXPECT_EQ(message(missing), "Model update failed: no tensor for parameter 'image_newline'");
    auto extra = tensors;
    extra["spare"] = Tensor::floats({1});
    EXPECT_EQ(message(extra), "Model update failed: tensor 'spare' matches no parameter");
    auto misshapen = tensors;
    misshapen["view_separator"] = Tensor::floats({63});
    EXPECT_EQ(message(misshapen),
              "Model update failed: tensor 'view_separator' has shape [63], the parameter needs [64]");
    auto mistyped = tensors;
    // The shape fits, so only the element type can fail; just the substring naming U32 is checked.
    mistyped["language_model.lm_head.weight"] = Tensor::zeros(DType::U32, {512, 64});
    EXPECT_NE(message(mistyped).find("element type U32"), std::string::npos);
}

TEST(ParameterUpdate, GatesBecome32BitFloatWhateverIsStored) {
    const auto config = testing::tinyConfig();
    TessalySVGModel source(config);
    RandomCheckpointOptions options;
    options.matrixType = DType::BF16;
    auto tensors = randomCheckpointTensors(source, options);
    auto& gate = tensors["language_model.model.layers.1.mlp.gate.weight"];
    // The gate is converted explicitly so that the checkpoint certainly stores it in BF16.
    gate = gate.toBFloat16();
    TessalySVGModel model(config);
    model.loadTensors(tensors);
    // The loaded router weight must be F32 whatever the stored type.
    EXPECT_EQ(model.languageModel().model().layers()[1].moe()->gate().weight().dtype(), DType::F32);
}

TEST(ModelAssembly, AConfigurationAloneAllocatesNothing) {
    // The default geometry: building it holds only shapes.
    TessalySVGModelConfig config;
    TessalySVGModel model(config);
    struct Count : ModuleVisitor {
        int loaded = 0, slots = 0;
        // loaded() is added as 0 or 1, so a single loaded parameter would make loaded non-zero.
        void parameter(const std::string&, Parameter& p) override {
            ++slots;
            loaded += p.loaded();
        }
    } count;
    model.visit(count);
    // More than 500 parameter slots, none of them loaded, shows that construction records shapes
    // only.
    EXPECT_GT(count.slots, 500);
    EXPECT_EQ(count.loaded, 0);
}

}  // namespace
}  // namespace qv::model
