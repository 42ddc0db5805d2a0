#pragma once
// The next token of one decoding row from that row's logits and its sampling settings:
// repetition penalty on the raw logits, the arg-max at temperature 0, otherwise the
// log-probabilities filtered by nucleus (top-p) then top-k, scaled by 1 / temperature and
// drawn from the row's own random state. Filtering sees the untempered distribution, so
// the temperature only reshapes the probabilities among the survivors.

#include <cstdint>
#include <span>
#include <vector>

#include "model/sampling/row_random_state.h"
#include "model/sampling/sampling_settings.h"

namespace qv::model::SVGTokenSampler {

// The smallest positive temperature used for scaling: below it 1 / temperature grows past
// the point where the draw is anything but the arg-max plus rounding noise.
constexpr float minimumTemperature = 0.01f;

// The chosen token id. `rowSeen` (one flag per vocabulary id) marks the ids that count as
// seen; absent means no penalty. `randomState` absent uses a per-thread state keyed from
// the clock. A temperature that is not above 0 (negative or NaN included) is greedy, and
// the random state then does not advance.
std::int64_t sampleRow(std::span<const float> logits, const SamplingSettings& settings,
                       const std::vector<bool>* rowSeen, RowRandomState* randomState);

// One row of a batch to sample: its settings, the ids it has seen (null: no penalty) and its
// random state (null: the per-thread one), as sampleRow takes them.
struct RowToSample {
    const SamplingSettings* settings = nullptr;
    const std::vector<bool>* seen = nullptr;
    RowRandomState* randomState = nullptr;
};

// The next token of every row at once, row r's logits at logits[r·vocab ..< (r + 1)·vocab]
// with vocab = logits.size() / rows.size(): each row drawn exactly as sampleRow draws it, the
// passes over all the rows sharing one loop on the model's pool.
std::vector<std::int64_t> sampleRows(std::span<const float> logits, std::span<const RowToSample> rows);

// Where `rowSeen` is set, l < 0 becomes l · penalty and any other l becomes l ÷ penalty.
// Nothing changes when the penalty is exactly 1.
void applyRepetitionPenalty(std::span<float> rowLogits, const std::vector<bool>& rowSeen, float penalty);
// x − log Σ eˣ over the row.
void logSoftmax(std::span<float> x);
// Only when 0 < topP < 1: keeps the smallest set of most probable entries whose mass reaches
// topP of the row's own mass (the entry crossing the mark included) and every entry tied
// with the last of them; the rest become −∞. The most probable entry always survives.
void applyTopP(std::span<float> logProbabilities, float topP);
// Only when 0 < topK < the row's length: exactly topK entries survive, the largest, ties at
// the boundary going to the lower ids; the rest become −∞.
void applyTopK(std::span<float> x, std::int64_t topK);
// 0.01 for a temperature in (0, 0.01); every other value unchanged.
float clampTemperature(float temperature);

}  // namespace qv::model::SVGTokenSampler
