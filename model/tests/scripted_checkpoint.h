#pragma once
// A tiny checkpoint whose real forward pass writes a known answer. Every token embedding
// is one-hot, every attention and feed-forward output projection is zero (so the residual
// passes the embedding through unchanged), every decoder norm is 1, and the output layer
// is a script: the logit of `to` after `from`. The vision encoders carry random weights;
// nothing they produce reaches the last position.
//
// The vocabulary holds the prompt's tokens, three whole-chunk tokens that together read as
// a red square in a layer of its own on a 1024 canvas, and "[id]" for every other id; the default script goes
// ":" → chunk 1 → chunk 2 → chunk 3 → end of sequence.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/config/model_config.h"
#include "model/config/model_precision.h"

namespace qv::model::testing {

namespace scripted {
constexpr std::int64_t kBOS = 0, kEOS = 1, kImage = 2, kSVG = 3, kColon = 4;
constexpr std::int64_t kChunk1 = 5, kChunk2 = 6, kChunk3 = 7;
// The output layer's rows; a multiple of the greedy head's block of 256.
constexpr std::int64_t kVocabSize = 256;
}  // namespace scripted

struct ScriptedTransition {
    std::int64_t from, to;
    float logit;
};

// The three chunks and the default script.
const std::vector<std::string>& scriptedChunks();
std::string scriptedSVG();
std::vector<ScriptedTransition> defaultScript();

// The geometry: the tiny test model with a 256-entry vocabulary; q8 adds the
// quantisation block (8 bits, group 64).
TessalySVGModelConfig scriptedConfig(MLXModelPrecision precision);

// Writes config.json, tokenizer.json and model.safetensors into `folder` (created), the
// weights stored as the precision's checkpoints store them (q8: packed 8-bit, group 64).
void writeScriptedCheckpoint(const std::filesystem::path& folder, MLXModelPrecision precision,
                             const std::vector<ScriptedTransition>& script = defaultScript());

// The same tokenizer.json alone, for decodes over models made in memory.
void writeScriptedTokenizer(const std::filesystem::path& file);

}  // namespace qv::model::testing
