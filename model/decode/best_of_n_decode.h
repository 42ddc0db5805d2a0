#pragma once
// Several candidates of one canvas decoded together, one batch row per candidate. The
// prompt is run once; its caches are replicated per row; each row samples with its own
// settings, random state, seen mask and loop guard; finished rows leave the batch while
// the others go on. Up to four rows, a row's arithmetic is the same whatever else is in
// the batch, so a seeded row decodes exactly as its candidate would alone.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "model/decode/decode_model.h"
#include "model/sampling/row_random_state.h"
#include "model/sampling/sampling_settings.h"
#include "model/tensor/tensor.h"

namespace qv::model {

// How row s is seeded: rows with a temperature above 0 get a random state, seeded with
// the low 32 bits of their own seed, else of the first seed in the list plus s, else (no
// seed anywhere) from the clock.
struct RowSeeding {
    bool hasRandomState = false;
    std::optional<std::uint32_t> seed;  // absent with a random state: keyed from the clock
};
std::vector<RowSeeding> rowSeedings(const std::vector<SamplingSettings>& rows);

struct BestOfNRows {
    std::vector<DecodedCandidate> candidates;  // in the order of the rows
    double decodeWallSeconds = 0;
};

// promptEmbeds: [1, P, hidden]. Throws std::invalid_argument for an empty list and
// DecodeCancelled at the top of any step once a stop is requested.
BestOfNRows decodeBestOfN(const DecodeModel& m, const Tensor& promptEmbeds,
                          const std::vector<SamplingSettings>& rows, std::int64_t maxTokens,
                          const DecodeProgressCallback& onProgress, const std::stop_token& stop);

}  // namespace qv::model
