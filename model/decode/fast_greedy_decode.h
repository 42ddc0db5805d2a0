#pragma once
// One candidate, always the most likely next token, from the prompt embeddings of one
// canvas. The greedy head picks each token; a loop guard ends degenerate repetition;
// progress is reported at the first token and then at most every 0.15 s, since each event
// decodes the whole token list to text.

#include <cstdint>
#include <stop_token>

#include "model/decode/decode_model.h"
#include "model/tensor/tensor.h"

namespace qv::model {

// name "fast_greedy", temperature 0, top-p 1, top-k 0, repetition penalty 1, no seed.
const SamplingSettings& fastGreedySettings();

// promptEmbeds: [1, P, hidden] with P the tokenizer's prompt length. Throws
// DecodeCancelled at the top of any step once a stop is requested.
DecodedCandidate decodeFastGreedy(const DecodeModel& m, const Tensor& promptEmbeds, std::int64_t maxTokens,
                                  const DecodeProgressCallback& onProgress, const std::stop_token& stop);

}  // namespace qv::model
