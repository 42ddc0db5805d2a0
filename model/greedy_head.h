#pragma once
// The next token of a greedy decode without the full output layer at full precision. All
// vocabulary rows are screened with a 4-bit copy of the output layer; each row's exact
// logit can lie above its screened value by at most the state's norm times a bound fixed
// at load time (the copy's error and the worst-case rounding of both products), plus,
// where the machine screens against a byte copy of the state, that copy's error times a
// second bound of the row's (boundOf), so only
// the rows whose bound reaches the exact logit of the screen's winner are computed
// exactly. The answer is the row with the largest exact logit (computed in 32-bit float
// from the layer's own weights, then rounded to bf16), ties going to the lower id.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "model/nn/layers.h"
#include "model/tensor/quantized.h"
#include "model/tensor/weight_matrix.h"

namespace qv::model {

class GreedyHeadError : public std::runtime_error {
  public:
    enum class Kind { invalidVocabAlignment };
    explicit GreedyHeadError(std::int64_t vocabSize);
    Kind kind = Kind::invalidVocabAlignment;
};

class GreedyHead {
  public:
    // The vocabulary rows are screened in blocks of this many.
    static constexpr std::int64_t kVocabAlignment = 256;

    // Throws GreedyHeadError unless the layer's row count is a multiple of kVocabAlignment.
    explicit GreedyHead(const Linear& lm);

    // The chosen token id for one row's hidden state (any shape holding `hidden` values).
    std::int64_t operator()(const Tensor& hidden) const;
    std::int64_t operator()(const float* hidden) const;

    // The chosen token and how many rows needed their exact logit (the screen's winner
    // included): the cost of the step beyond the screen.
    struct Choice {
        std::int64_t token;
        std::int64_t exactRows;
    };
    Choice choose(const float* hidden) const;

    // Row r's exact logit: its product with the layer's own weights, rounded to bf16.
    float exactLogit(std::int64_t row, const float* hidden) const;
    // Every row's screened value, from the 4-bit copy.
    std::vector<float> screen(const float* hidden) const;

    std::int64_t vocabSize() const { return vocabSize_; }
    std::int64_t hiddenSize() const { return hiddenSize_; }
    // Group size of the 4-bit copy: 32 over a quantised layer, 64 over a plain one, or the
    // largest of 32, 16 and 8 that divides a hidden width those do not; 0 when none does,
    // and every row's logit is then computed exactly.
    int groupSize() const { return packed_.packed.empty() ? 0 : packed_.groupSize; }
    // How far row r's exact float logit can lie above its screened value for this state.
    float boundOf(std::int64_t row, const float* hidden) const;

  private:
    struct RowValue {
        float value;
        std::int64_t row;
    };
    // The larger value; the lower row of two equal ones.
    static RowValue higherOf(RowValue a, RowValue b);
    struct Screened {
        std::vector<RowValue> maxima;  // each block's largest, first row among equals, in block order
        float bytesError;              // ‖state − the byte copy screened‖; 0 for a float screen
    };
    // Fills approx with every row's screened value, in blocks on the pool.
    Screened screenState(const float* hidden, float* approx) const;
    // How far a row's exact logit can lie above its screened value, for a state of this norm
    // screened against a byte copy with this error (0 for a float screen).
    float rowBound(std::size_t row, float stateNorm, float bytesError) const;
    std::vector<float> groupSumsOf(const float* hidden) const;
    float exactLogit(std::int64_t row, const float* hidden, const float* sums) const;

    std::int64_t vocabSize_, hiddenSize_;
    WeightMatrix original_;
    QuantizedMatrix packed_;
    // Per row and per unit of the state's norm, and per unit of the byte copy's error.
    std::vector<float> errors_, spreads_;
};

}  // namespace qv::model
