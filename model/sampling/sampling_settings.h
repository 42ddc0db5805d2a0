#pragma once
// The sampling settings of one decoding row. The sampler reads the temperature, top-p, top-k
// and repetition penalty; the best-of-N decode seeds the row's random state from the seed; the
// name is the caller's and comes back unchanged with the row's text.

#include <cstdint>
#include <optional>
#include <string>

namespace qv::model {

struct SamplingSettings {
    std::string name;
    // Not above 0 (NaN included): the greedy choice.
    float temperature = 0;
    // Nucleus mass kept; 1 keeps everything.
    float topP = 1;
    // Most probable entries kept; 0 keeps everything.
    std::int64_t topK = 0;
    // 1 leaves the logits of tokens already seen alone.
    float repetitionPenalty = 1;
    std::optional<std::uint64_t> seed;

    bool operator==(const SamplingSettings&) const = default;
};

}  // namespace qv::model
