#pragma once
// What both decodes read of a loaded checkpoint, and the rules they share: the token
// budget, the stop reasons and cancellation at the decode's check points.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "model/decode/decode_records.h"
#include "model/greedy_head.h"
#include "model/tessaly_svg_model.h"
#include "model/tokenizer/byte_level_tokenizer.h"

namespace qv::model {

struct DecodeModel {
    const TessalySVGModel& model;
    const ByteLevelTokenizer& tokenizer;
    const GreedyHead& greedyHead;
};

// Prompt plus generated tokens never exceed this many positions; the configuration's
// max_position_embeddings is not consulted.
constexpr std::int64_t kContextLimit = 32768;

// Tokens a decode may produce: the request, cut to what the context leaves after the
// prompt, and at least one, so a request for 0 or fewer still decodes a token.
inline std::int64_t decodeBudget(std::int64_t maxTokens, std::int64_t promptLength) {
    const std::int64_t room = kContextLimit - promptLength;
    return std::max<std::int64_t>(std::min(maxTokens, room), 1);
}

// Progress events after the first are at least this far apart: each one decodes the
// whole token list to text.
constexpr double kProgressInterval = 0.15;

namespace stop_reason {
inline const std::string kEndOfSequence = "eos";
inline const std::string kMaxTokens = "max_tokens";
inline std::string loopGuard(const std::optional<std::string>& reason) {
    return "loop_guard:" + reason.value_or("loop");
}
}  // namespace stop_reason

// Throws DecodeCancelled when a stop was requested; a decode under way first hands its
// freed buffers back (`decoding`).
void throwIfCancelled(const std::stop_token& stop, bool decoding);

}  // namespace qv::model
