/*
 * Writes a small checkpoint folder (config.json, tokenizer.json and model.safetensors) whose real
 * forward pass follows a list of token transitions. writeScriptedCheckpoint takes the geometry
 * from scriptedConfig and the tokenizer from tokenizerJSON. It gets random tensors from
 * plainTensors, which then overwrites the language model's tensors from the script. For q8 the
 * result goes through packedTensors; for bf16 every matrix is converted instead. The vocabulary
 * gives the three chunks in their byte-level spelling and a bracketed id for every other unused
 * id.
 */
#include "model/tests/scripted_checkpoint.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "model/tensor/quantized.h"
#include "model/tensor/safetensors.h"
#include "model/tessaly_svg_model.h"
#include "model/tests/tiny_model.h"
#include "model/weights/random_checkpoint.h"
#include "model/weights/tiny_checkpoint.h"

namespace qv::model::testing {
namespace {

using nlohmann::json;
using namespace scripted;

// The same text is listed in added_tokens under kBOS; the tokenizer looks the special tokens up by
// this exact text.
const std::string kBOSText =
    "<\xEF\xBD\x9C"
    "begin\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";
const std::string kEOSText =
    "<\xEF\xBD\x9C"
    "end\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";

// The byte-level alphabet writes a space as U+0120; the chunks hold no other byte that
// the alphabet moves.
std::string byteLevel(const std::string& text) {
    std::string out;
    // Only spaces are rewritten, so "viewBox=\"0 0 1024 1024\"" gets three two-byte sequences and
    // its other bytes stay as they are.
    for (char c : text) out += c == ' ' ? std::string("\xC4\xA0") : std::string(1, c);
    return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first so the offset `s.size() - tail.size()` never wraps below zero for
    // a shorter string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isOutputProjection(const std::string& path) {
    // These are the last matrices of each attention and feed-forward block, so zeroing them leaves
    // every block adding nothing to the residual.
    return endsWith(path, "self_attn.o_proj.weight") || endsWith(path, "down_proj.weight");
}

// The plain tensors: random, then the language model's embedding, output projections,
// norms and output layer replaced by the script.
std::map<std::string, Tensor> plainTensors(const TessalySVGModelConfig& config,
                                           const std::vector<ScriptedTransition>& script) {
    // The model is built only so randomCheckpointTensors has its parameter set to fill; vision
    // tensors keep these random values.
    TessalySVGModel model(config);
    std::map<std::string, Tensor> tensors = randomCheckpointTensors(model, {});
    const std::int64_t hidden = config.languageConfig.hiddenSize;
    // The final norm scales a one-hot state to √hidden; the script's logits are given
    // after that scaling.
    const float normScale = std::sqrt(float(hidden));
    for (auto& [path, tensor] : tensors) {
        // A prefix test, since rfind at position 0 can only match at the start.
        if (path.rfind("language_model.", 0) != 0)
            continue;
        float* v = tensor.mutableData<float>();
        if (path == "language_model.model.embed_tokens.weight") {
            std::fill_n(v, tensor.numel(), 0.0f);
            // Row `id` gets a single 1 at column `id`, so token 5 embeds as the unit vector on
            // axis 5; ids at or above `hidden` keep an all-zero row.
            for (std::int64_t id = 0; id < std::min(kVocabSize, hidden); ++id) v[id * hidden + id] = 1.0f;
        } else if (path == "language_model.lm_head.weight") {
            std::fill_n(v, tensor.numel(), 0.0f);
            // Row `to`, column `from`: a normed one-hot state has √hidden at `from`, so with
            // hidden 64 a logit of 16 is stored as 2 and comes back as 2 × 8 = 16. A repeated pair
            // keeps the last logit; every unscripted logit is 0.
            for (const ScriptedTransition& t : script) v[t.to * hidden + t.from] = t.logit / normScale;
        } else if (isOutputProjection(path)) {
            std::fill_n(v, tensor.numel(), 0.0f);
        } else if (tensor.rank() == 1 && endsWith(path, "norm.weight")) {
            // The rank test keeps this to vector norm weights and leaves any matrix whose path
            // ends the same way alone.
            std::fill_n(v, tensor.numel(), 1.0f);
        }
    }
    return tensors;
}

// The same tensors in a q8 checkpoint's layout: every matrix the tree packs is quantised,
// its scales and offsets beside it.
std::map<std::string, Tensor> packedTensors(const TessalySVGModelConfig& config,
                                            std::map<std::string, Tensor> plain) {
    TessalySVGModel model(config);
    // The model is quantised first so the visitor sees which slots are Packed and the packed shape
    // each one expects.
    model.quantize({8, 64});
    struct Packer : ModuleVisitor {
        std::map<std::string, Tensor>* plain;
        std::map<std::string, Tensor> out;
        void parameter(const std::string& path, Parameter& slot) override {
            if (slot.kind != Parameter::Kind::Packed) {
                // This keeps scales and biases already written beside a packed weight, so plain's
                // entry for the same path does not replace them.
                if (!out.count(path))
                    out[path] = (*plain)[path];
                return;
            }
            const Tensor& w = (*plain)[path];
            // Every leading dimension folds into rows, and quantisation runs along the last
            // dimension in groups of 64, so `cols` has to be a multiple of 64.
            const std::int64_t cols = w.dim(-1), rows = w.numel() / cols;
            QuantizedMatrix q = quantizeMatrix(w.data<float>(), rows, cols, 8, 64);
            // Removing "weight" leaves the prefix with its dot, for example "mlp.down_proj." so
            // the siblings become "mlp.down_proj.scales" and "mlp.down_proj.biases".
            const std::string base = path.substr(0, path.size() - std::string("weight").size());
            Shape groups = w.shape();
            // There is one scale and one offset per group, so a row of 128 columns gets 2 of each.
            groups.back() = cols / 64;
            out[path] = q.packed.reshaped(slot.shape);
            out[base + "scales"] = q.scales.reshaped(groups);
            out[base + "biases"] = q.biases.reshaped(groups);
        }
    } packer;
    packer.plain = &plain;
    model.visit(packer);
    return std::move(packer.out);
}

json tokenizerJSON() {
    // The key carries the byte-level space, so the prompt's " SVG" resolves to kSVG.
    json vocab = {{"\xC4\xA0SVG", kSVG}, {":", kColon}};
    const auto& chunks = scriptedChunks();
    for (std::size_t i = 0; i < chunks.size(); ++i) vocab[byteLevel(chunks[i])] = kChunk1 + std::int64_t(i);
    // Every other id reads as its number in brackets, so any decoded stream shows its ids.
    for (std::int64_t id = kChunk3 + 1; id < kVocabSize; ++id) vocab["[" + std::to_string(id) + "]"] = id;
    // The special tokens have to be in added_tokens; a vocabulary entry alone does not satisfy the
    // tokenizer.
    const json added = json::array({{{"id", kBOS}, {"content", kBOSText}, {"special", true}},
                                    {{"id", kEOS}, {"content", kEOSText}, {"special", true}},
                                    {{"id", kImage}, {"content", "<image>"}, {"special", true}}});
    return {{"model", {{"vocab", vocab}}}, {"added_tokens", added}};
}

}  // namespace

// The static vector is built once and returned by reference, so callers share a single copy.
const std::vector<std::string>& scriptedChunks() {
    static const std::vector<std::string> chunks{
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1024 1024\">",
        "<g id=\"square\"><rect x=\"256\" y=\"256\" width=\"512\" height=\"512\" fill=\"#e02020\"/>",
        "</g></svg>"};
    return chunks;
}

// The chunks joined in order: the text that the three chunk tokens read as together.
std::string scriptedSVG() {
    std::string text;
    for (const std::string& chunk : scriptedChunks()) text += chunk;
    return text;
}

std::vector<ScriptedTransition> defaultScript() {
    // Each step gives the next token a logit of 16 against 0 for the other 255, so greedy decoding
    // from ":" yields chunk 1, 2 and 3 and then the end token.
    return {{kColon, kChunk1, 16.0f},
            {kChunk1, kChunk2, 16.0f},
            {kChunk2, kChunk3, 16.0f},
            {kChunk3, kEOS, 16.0f}};
}

// Precision changes only the quantisation block; the vocabulary size is widened to the script's
// 256 rows.
TessalySVGModelConfig scriptedConfig(MLXModelPrecision precision) {
    TessalySVGModelConfig config = tinyConfig();
    config.languageConfig.vocabSize = kVocabSize;
    config.tileTag = "2D";
    config.globalViewPos = "head";
    if (precision == MLXModelPrecision::q8)
        config.quantization = TessalySVGModelConfig::QuantizationConfig{8, 64, "affine"};
    return config;
}

void writeScriptedTokenizer(const std::filesystem::path& file) {
    std::ofstream(file) << tokenizerJSON().dump();
}

void writeScriptedCheckpoint(const std::filesystem::path& folder, MLXModelPrecision precision,
                             const std::vector<ScriptedTransition>& script) {
    std::filesystem::create_directories(folder);
    const TessalySVGModelConfig config = scriptedConfig(precision);
    // Indented JSON, which a test can read or edit by hand.
    std::ofstream(folder / "config.json") << encodeModelConfig(config).dump(2);
    writeScriptedTokenizer(folder / "tokenizer.json");
    std::map<std::string, Tensor> tensors = plainTensors(config, script);
    if (precision == MLXModelPrecision::q8) {
        tensors = packedTensors(config, std::move(tensors));
    } else {
        // Only tensors of rank two or more become bfloat16; vector tensors such as norms stay
        // float.
        for (auto& [path, tensor] : tensors)
            if (tensor.rank() >= 2)
                tensor = tensor.toBFloat16();
    }
    // The weights are written last, and FolderSource treats a folder as complete only once this
    // file exists.
    writeSafetensors(folder / "model.safetensors", tensors);
}

}  // namespace qv::model::testing
