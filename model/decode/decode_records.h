#pragma once
// What the decodes hand back: one decoded candidate, the progress of a decode under way, and
// the error a decode ends with when its caller asked it to stop.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "model/sampling/sampling_settings.h"

namespace qv::model {

struct DecodedCandidate {
    SamplingSettings settings;  // the ones it was decoded with
    std::string rawText;
    std::int64_t tokenCount = 0;
    // From the start of the decode to its first token.
    double ttftSeconds = 0;
    // From the first token to the last.
    double decodeSeconds = 0;
    double decodeTPS = 0;
    // "eos", "max_tokens" or "loop_guard:<why>".
    std::string stoppedReason;

    bool operator==(const DecodedCandidate&) const = default;
};

struct DecodeProgress {
    std::string stage;  // "decoding"
    std::int64_t tokens = 0;  // generated so far, every row together
    std::int64_t active = 0;  // rows still decoding
    double tps = 0;
    std::string rawPreview;  // the first still-decoding row's text so far
};

// Called on the decoding thread; an empty function means "no callback", and then no preview
// text is built.
using DecodeProgressCallback = std::function<void(const DecodeProgress&)>;

// Thrown by a decode, the warm-up and loading once the caller's stop token asked them to stop.
class DecodeCancelled : public std::runtime_error {
  public:
    DecodeCancelled() : std::runtime_error("Decoding cancelled.") {}
};

}  // namespace qv::model
