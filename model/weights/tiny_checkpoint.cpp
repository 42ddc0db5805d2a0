/*
 * Builds a small test checkpoint on disk. tinyModelConfig fixes the miniature sizes,
 * encodeModelConfig turns them into config.json, and tinyTokenizer supplies a hand-made BPE
 * tokenizer. tinyWeights fills every parameter with seeded random tensors, quantising the model
 * first when q8 is asked for. writeWeights lays those tensors out as one safetensors file or as
 * two shards plus an index, and damage then corrupts the first weight file for the defects that
 * need it. writeTinyHubCheckpoint stages that whole folder and moves it into a hub-cache tree of
 * content-named blobs with relative links from a snapshot.
 */
#include "model/weights/tiny_checkpoint.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "base/encoding/sha256.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/tensor/safetensors.h"
#include "model/tessaly_svg_model.h"
#include "model/weights/random_checkpoint.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Input widths of the tiny layers are 16, 32, 64 and 96: groups of 32 pack all but the
// narrowest, as a real q8 checkpoint packs most of its layers.
constexpr QuantizationSpec kTinyQuantization{8, 32};

// Each special token is defined once, so the vocabulary and the added-tokens list hold identical
// strings.
const std::string kBOS = "<\xEF\xBD\x9C" "begin\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";
const std::string kEOS = "<\xEF\xBD\x9C" "end\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";

// Returns a minimal tokenizer.json: a BPE vocabulary whose ids 0 to 2 are the special tokens,
// repeated under added_tokens with the same ids and marked special, plus a few ordinary tokens at
// ids 10 to 15. All ids stay well below the tiny config's vocabulary size of 512.
json tinyTokenizer() {
    json vocab = {{kBOS, 0}, {kEOS, 1}, {"<image>", 2}, {"\xC4\xA0SVG", 10}, {":", 11}, {"<", 12}, {"svg", 13},
                  {">", 14}, {"/", 15}};
    json added = json::array({{{"id", 0}, {"content", kBOS}, {"special", true}},
                              {{"id", 1}, {"content", kEOS}, {"special", true}},
                              {{"id", 2}, {"content", "<image>"}, {"special", true}}});
    return {{"model", {{"type", "BPE"}, {"vocab", vocab}}}, {"added_tokens", added}};
}

// Truncates and rewrites the file. The stream state is checked after the write, so a failure to
// open or to write raises a runtime_error naming the path.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("Cannot write " + path.string());
}

// The model is built from the same config that config.json records, so the random tensors get the
// names and shapes a loader of that config expects. Plain matrices are always BF16 here.
std::map<std::string, Tensor> tinyWeights(const TessalySVGModelConfig& config, const TinyCheckpointOptions& options) {
    TessalySVGModel model(config);
    RandomCheckpointOptions random;
    random.seed = options.seed;
    random.matrixType = DType::BF16;
    // Quantising before generating is required: randomCheckpointTensors needs an already quantised
    // tree whenever a quantisation is passed, and it then emits packed weights with scales and
    // offsets instead of plain matrices.
    if (options.precision == MLXModelPrecision::q8) {
        model.quantize(kTinyQuantization);
        random.quantization = kTinyQuantization;
    }
    return randomCheckpointTensors(model, random);
}

// Writes the weights and returns the weight files in the order they were planned.
std::vector<std::string> writeWeights(const fs::path& folder, std::map<std::string, Tensor> tensors,
                                      const TinyCheckpointOptions& options) {
    // With a single file, missingFile skips the write but still returns the planned name;
    // writeTinyCheckpoint filters it out by existence.
    if (!options.sharded) {
        if (options.defect != TinyCheckpointDefect::missingFile)
            writeSafetensors(folder / "model.safetensors", tensors);
        return {"model.safetensors"};
    }
    const std::vector<std::string> shards = {"model-00001-of-00002.safetensors", "model-00002-of-00002.safetensors"};
    std::map<std::string, Tensor> halves[2];
    json weightMap = json::object();
    std::size_t i = 0;
    // The map iterates in name order, so the first size / 2 names go to the first shard and the
    // rest to the second: with 7 tensors, 3 land in shard one and 4 in shard two. Each tensor is
    // moved out of the by-value map into its half.
    for (auto& [name, tensor] : tensors) {
        const std::size_t half = i++ < tensors.size() / 2 ? 0 : 1;
        std::string listed = shards[half];
        // The shard file is still written at the folder's top level; only its entry in the index
        // gains the prefix.
        if (half == 0 && options.defect == TinyCheckpointDefect::shardNameWithSlash)
            listed = "sub/" + listed;
        weightMap[name] = listed;
        halves[half].emplace(name, std::move(tensor));
    }
    // The extra name points at the second shard, which never receives a tensor of that name.
    if (options.defect == TinyCheckpointDefect::unlistedTensor)
        weightMap["language_model.unlisted"] = shards[1];
    // The first shard is always written, so damage can always find weightFiles.front() in the
    // sharded layout.
    writeSafetensors(folder / shards[0], halves[0]);
    if (options.defect != TinyCheckpointDefect::missingFile)
        writeSafetensors(folder / shards[1], halves[1]);
    // The index maps every tensor name to the shard listed for it, and it is written even when a
    // shard is missing.
    writeText(folder / "model.safetensors.index.json",
              json{{"metadata", {{"total_size", 0}}}, {"weight_map", weightMap}}.dump());
    return shards;
}

// Corrupts an already written weight file in place; any other defect leaves it untouched.
void damage(const fs::path& weightFile, TinyCheckpointDefect defect) {
    if (defect == TinyCheckpointDefect::truncatedShard) {
        // Keeps only the first half of the bytes, so the end of the data the header describes is
        // cut off.
        fs::resize_file(weightFile, fs::file_size(weightFile) / 2);
    } else if (defect == TinyCheckpointDefect::badHeader) {
        // Opening for both input and output does not truncate the file. The write therefore lands
        // at offset 0, over the eight-byte little-endian header length that a safetensors file
        // begins with, and leaves the rest intact.
        std::fstream file(weightFile, std::ios::in | std::ios::out | std::ios::binary);
        const unsigned char huge[8] = {0xff, 0xff, 0xff, 0x0f, 0, 0, 0, 0};
        file.write(reinterpret_cast<const char*>(huge), sizeof huge);
    }
}

}  // namespace

// Only the sizes are shrunk here. Every other field keeps the config's default, which
// encodeModelConfig still writes out.
TessalySVGModelConfig tinyModelConfig(MLXModelPrecision precision) {
    TessalySVGModelConfig c;
    auto& t = c.languageConfig;
    t.vocabSize = 512;
    t.hiddenSize = 64;
    t.intermediateSize = 96;
    t.moeIntermediateSize = 32;
    t.numHiddenLayers = 3;
    t.numAttentionHeads = 4;
    t.numKeyValueHeads = 2;
    t.nSharedExperts = 1;
    t.nRoutedExperts = 8;
    t.numExpertsPerTok = 2;
    auto& sam = c.visionConfig.width.sam;
    sam.width = 16;
    sam.layers = 1;
    sam.heads = 2;
    sam.outChans = 8;
    // The list of global-attention layer indexes is left empty for the single SAM layer.
    sam.globalAttnIndexes = {};
    sam.downsampleChannels = {8, 16};
    auto& clip = c.visionConfig.width.clip;
    clip.width = 16;
    clip.layers = 1;
    clip.heads = 2;
    clip.intermediateSize = 32;
    c.projectorConfig.inputDim = 32;
    c.projectorConfig.nEmbed = 64;
    c.tileTag = "2D";
    c.globalViewPos = "head";
    // Only q8 records a quantization block, with the same bits and group size that tinyWeights
    // quantises with, so the config and the weights agree.
    if (precision == MLXModelPrecision::q8)
        c.quantization = TessalySVGModelConfig::QuantizationConfig{kTinyQuantization.bits, kTinyQuantization.groupSize,
                                                                   "affine"};
    return c;
}

json encodeModelConfig(const TessalySVGModelConfig& c) {
    const auto& t = c.languageConfig;
    const auto& clip = c.visionConfig.width.clip;
    const auto& sam = c.visionConfig.width.sam;
    json j = {
        {"language_config",
         {{"vocab_size", t.vocabSize}, {"hidden_size", t.hiddenSize}, {"intermediate_size", t.intermediateSize},
          {"moe_intermediate_size", t.moeIntermediateSize}, {"num_hidden_layers", t.numHiddenLayers},
          {"num_attention_heads", t.numAttentionHeads}, {"num_key_value_heads", t.numKeyValueHeads},
          {"n_shared_experts", t.nSharedExperts}, {"n_routed_experts", t.nRoutedExperts},
          {"num_experts_per_tok", t.numExpertsPerTok}, {"first_k_dense_replace", t.firstKDenseReplace},
          {"moe_layer_freq", t.moeLayerFreq}, {"max_position_embeddings", t.maxPositionEmbeddings},
          {"rms_norm_eps", t.rmsNormEps}, {"rope_theta", t.ropeTheta}, {"rope_traditional", t.ropeTraditional},
          {"attention_bias", t.attentionBias}, {"bos_token_id", t.bosTokenID}, {"eos_token_id", t.eosTokenID},
          {"qk_nope_head_dim", t.qkNopeHeadDim}, {"qk_rope_head_dim", t.qkRopeHeadDim}, {"v_head_dim", t.vHeadDim}}},
        {"vision_config",
         {{"image_size", c.visionConfig.imageSize},
          {"model_type", c.visionConfig.modelType},
          {"width",
           {{"clip-l-14-224",
             {{"width", clip.width}, {"layers", clip.layers}, {"heads", clip.heads}, {"image_size", clip.imageSize},
              {"patch_size", clip.patchSize}, {"intermediate_size", clip.intermediateSize},
              {"num_channels", clip.numChannels}}},
            {"sam_vit_b",
             {{"image_size", sam.imageSize}, {"patch_size", sam.patchSize}, {"width", sam.width},
              {"layers", sam.layers}, {"heads", sam.heads}, {"window_size", sam.windowSize},
              {"out_chans", sam.outChans}, {"global_attn_indexes", sam.globalAttnIndexes},
              {"downsample_channels", sam.downsampleChannels}}}}}}},
        {"projector_config",
         {{"projector_type", c.projectorConfig.projectorType},
          {"input_dim", c.projectorConfig.inputDim},
          {"n_embed", c.projectorConfig.nEmbed}}},
        {"tile_tag", c.tileTag},
        {"global_view_pos", c.globalViewPos}};
    // The optional sections are written only when set, so the keys are absent rather than null
    // when the config lacks them.
    if (c.quantization)
        j["quantization"] = {{"bits", c.quantization->bits}, {"group_size", c.quantization->groupSize},
                             {"mode", c.quantization->mode}};
    if (c.tessalySVGMLX)
        j["tessaly_svg_mlx"] = {{"format_version", c.tessalySVGMLX->formatVersion},
                                {"precision", c.tessalySVGMLX->precision},
                                {"source_revision", c.tessalySVGMLX->sourceRevision}};
    return j;
}

// Steps run in a fixed order (config, tokenizer, weights, then any damage) because damage needs
// the weight file to exist.
std::vector<std::string> writeTinyCheckpoint(const fs::path& folder, const TinyCheckpointOptions& options) {
    fs::create_directories(folder);
    const TessalySVGModelConfig config = tinyModelConfig(options.precision);
    writeText(folder / "config.json", encodeModelConfig(config).dump(2));
    writeText(folder / "tokenizer.json", tinyTokenizer().dump());
    const auto weightFiles = writeWeights(folder, tinyWeights(config, options), options);
    // For a single file, front() is model.safetensors; for shards it is the first shard.
    if (options.defect == TinyCheckpointDefect::truncatedShard || options.defect == TinyCheckpointDefect::badHeader)
        damage(folder / weightFiles.front(), options.defect);
    std::vector<std::string> written = {"config.json", "tokenizer.json"};
    if (options.sharded)
        written.push_back("model.safetensors.index.json");
    // Weight names are filtered by existence, so missingFile drops the unwritten file from the
    // result while the rest keep their planned order.
    for (const auto& f : weightFiles) {
        if (fs::exists(folder / f))
            written.push_back(f);
    }
    return written;
}

// Builds the checkpoint in a staging folder inside the repository. It then moves each file to
// blobs/<SHA-256 hex of its contents> and links snapshots/<revision>/<name> to it. The target
// ../../blobs/ is relative to the snapshot folder, two levels below the repository.
fs::path writeTinyHubCheckpoint(const fs::path& hfHome, const TinyCheckpointOptions& options) {
    const fs::path repository = hfHome / "hub" / cacheDirectoryName(options.precision);
    const std::string revision = pinnedRevision(options.precision);
    const fs::path snapshot = repository / "snapshots" / revision;
    const fs::path staging = repository / "staging";
    const auto files = writeTinyCheckpoint(staging, options);
    fs::create_directories(repository / "blobs");
    fs::create_directories(repository / "refs");
    fs::create_directories(snapshot);
    for (const std::string& name : files) {
        const std::string blob = Sha256::fileHex(staging / name);
        fs::rename(staging / name, repository / "blobs" / blob);
        fs::create_symlink("../../blobs/" + blob, snapshot / name);
    }
    // Every listed file has been moved by now, so this drops the staging folder itself.
    fs::remove_all(staging);
    // refs/main holds the pinned revision, so a lookup through the main ref reaches this snapshot.
    writeText(repository / "refs" / "main", revision);
    return snapshot;
}

}  // namespace qv::model
