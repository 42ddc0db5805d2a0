#include "model/greedy_head.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "model/tensor/byte_vector_kernels.h"
#include "model/tensor/matvec_kernels.h"
#include "model/tensor/thread_pool.h"

namespace qv::model {
namespace {

constexpr int kScreenBits = 4;
// A finer copy over an already quantised layer, whose 8-bit steps the 4-bit copy must track.
constexpr int kScreenGroupOverQuantized = 32;
constexpr int kScreenGroupOverPlain = 64;
// Unit roundoff of 32-bit float arithmetic.
constexpr double kUnitRoundoff = 0x1p-24;
// Operations beyond one per column along any term's path through a dot product of the
// kernels: the group's partial sums, the scale, the offsets' share, the horizontal sum.
constexpr std::int64_t kExtraChainSteps = 64;
// Relative distance below a bf16 value within which a float can still round up to it
// (one bf16 step of 8 significant bits, taken at the value's own binade).
constexpr float kBf16Step = 0x1p-7f;
// Vocabulary rows one pool task screens, and later filters and rescores: the tasks of both
// passes balance the pool, and neither the arg-max nor the filter is left to one thread.
constexpr std::int64_t kBlockRows = 1024;
// Rows widened at a time while the copy is built, so no whole float copy of the layer exists.
constexpr std::int64_t kBuildRows = 256;

std::int64_t alignedVocabulary(std::int64_t rows) {
    if (rows % GreedyHead::kVocabAlignment != 0)
        throw GreedyHeadError(rows);
    return rows;
}

// The preferred group size when it divides the hidden width, else the largest that does;
// 0 when none does and the head computes every row exactly.
int screenGroupSize(int preferred, std::int64_t hidden) {
    for (int g : {preferred, 32, 16, 8})
        if (hidden % g == 0)
            return g;
    return 0;
}

float norm(const float* v, std::int64_t n) {
    double s = 0;
    for (std::int64_t i = 0; i < n; ++i) s += double(v[i]) * double(v[i]);
    return float(std::sqrt(s));
}

// The worst-case rounding of a float dot product whose terms pass through at most `chain`
// roundings is γ·Σ|terms| with γ = chain·u / (1 − chain·u), in any summation order. It
// is doubled here: the surplus covers the few roundings of the weights' differences, of
// the hidden state's norm and of the bound's own arithmetic, each far below it.
double roundingFactor(std::int64_t cols) {
    const double chain = double(cols + kExtraChainSteps) * kUnitRoundoff;
    return 2.0 * chain / (1.0 - chain);
}

// ‖t‖ for the terms t_c = |w_c| of a dense row, or |scale·q_c| + |offset| of a quantised
// one (whose kernels add scale·Σ q·x and offset·Σ x): Σ|terms·x| ≤ ‖x‖·‖t‖.
std::vector<double> termNorms(const WeightMatrix& w, std::int64_t r0, std::int64_t count, const float* rows) {
    std::vector<double> out(static_cast<std::size_t>(count));
    const std::int64_t cols = w.cols();
    if (!w.isQuantized()) {
        for (std::int64_t i = 0; i < count; ++i) out[std::size_t(i)] = norm(rows + i * cols, cols);
        return out;
    }
    const QuantizedMatrix& m = w.quantized();
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1u;
    const std::int64_t groups = m.groupsPerRow(), wordsPerGroup = m.groupSize / perWord;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t r = r0 + i;
        const std::uint32_t* word = m.packed.data<std::uint32_t>() + r * m.wordsPerRow();
        double squares = 0;
        for (std::int64_t g = 0; g < groups; ++g) {
            const double scale = std::fabs(double(m.scales.data<float>()[r * groups + g]));
            const double offset = std::fabs(double(m.biases.data<float>()[r * groups + g]));
            for (std::int64_t j = 0; j < wordsPerGroup; ++j, ++word)
                for (int k = 0; k < perWord; ++k) {
                    const double t = scale * double((*word >> (m.bits * k)) & mask) + offset;
                    squares += t * t;
                }
        }
        out[std::size_t(i)] = std::sqrt(squares);
    }
    return out;
}

}  // namespace

GreedyHead::RowValue GreedyHead::higherOf(RowValue a, RowValue b) {
    return b.value > a.value || (b.value == a.value && b.row < a.row) ? b : a;
}

GreedyHeadError::GreedyHeadError(std::int64_t vocabSize)
    : std::runtime_error("GreedyHead requires vocabulary size to be a multiple of 256 (got " +
                         std::to_string(vocabSize) + ").") {}

GreedyHead::GreedyHead(const Linear& lm)
    : vocabSize_(alignedVocabulary(lm.outputs())), hiddenSize_(lm.inputs()), original_(lm.matrix()) {
    const int group =
        screenGroupSize(lm.isQuantized() ? kScreenGroupOverQuantized : kScreenGroupOverPlain, hiddenSize_);
    if (group == 0)
        return;
    packed_ = allocateQuantized(vocabSize_, hiddenSize_, kScreenBits, group);
    errors_.resize(static_cast<std::size_t>(vocabSize_));
    spreads_.resize(errors_.size());
    const std::int64_t blocks = (vocabSize_ + kBuildRows - 1) / kBuildRows;
    const WeightMatrix copy(packed_);
    const double rounding = roundingFactor(hiddenSize_);
    ThreadPool::shared().parallelFor(blocks, [&](std::int64_t b) {
        const std::int64_t r0 = b * kBuildRows, n = std::min(vocabSize_, r0 + kBuildRows) - r0;
        std::vector<float> w(static_cast<std::size_t>(n * hiddenSize_)), rounded(w.size()), back(w.size());
        original_.rowsAsFloat(r0, n, w.data());
        std::transform(w.begin(), w.end(), rounded.begin(), roundToBf16);
        quantizeRows(rounded.data(), r0, n, packed_);
        dequantizeRows(packed_, r0, n, back.data());
        const std::vector<double> exactTerms = termNorms(original_, r0, n, w.data()),
                                  screenTerms = termNorms(copy, r0, n, back.data());
        std::vector<float> diff(static_cast<std::size_t>(hiddenSize_));
        for (std::int64_t i = 0; i < n; ++i) {
            const float* wr = w.data() + i * hiddenSize_;
            const float* rr = back.data() + i * hiddenSize_;
            for (std::int64_t c = 0; c < hiddenSize_; ++c) diff[std::size_t(c)] = wr[c] - rr[c];
            // |x·(W − R)| ≤ ‖x‖·‖W − R‖, plus both products' rounding; rounded up to a float.
            const double bound = double(norm(diff.data(), hiddenSize_)) +
                                 rounding * (exactTerms[std::size_t(i)] + screenTerms[std::size_t(i)]);
            errors_[std::size_t(r0 + i)] = std::nextafter(float(bound), INFINITY);
            // A screen of the state's byte copy x' adds |R·(x − x')| ≤ ‖x − x'‖·‖R's terms‖, and
            // its rounding covers terms of x' with ‖x'‖ ≤ ‖x‖ + ‖x − x'‖.
            spreads_[std::size_t(r0 + i)] = std::nextafter(float(bound + screenTerms[std::size_t(i)]), INFINITY);
        }
    });
}

std::vector<float> GreedyHead::groupSumsOf(const float* hidden) const {
    std::vector<float> sums;
    if (original_.isQuantized()) {
        const int g = original_.quantized().groupSize;
        sums.resize(std::size_t(hiddenSize_ / g));
        kernels::groupSums(hidden, hiddenSize_, g, sums.data());
    }
    return sums;
}

float GreedyHead::exactLogit(std::int64_t row, const float* hidden) const {
    return exactLogit(row, hidden, groupSumsOf(hidden).data());
}

float GreedyHead::exactLogit(std::int64_t row, const float* hidden, const float* sums) const {
    float logit;
    original_.dotRows(hidden, sums, row, row + 1, &logit);
    return roundToBf16(logit);
}

std::vector<float> GreedyHead::screen(const float* hidden) const {
    std::vector<float> approx(static_cast<std::size_t>(vocabSize_));
    if (packed_.packed.empty()) {
        for (std::int64_t r = 0; r < vocabSize_; ++r)
            approx[static_cast<std::size_t>(r)] = exactLogit(r, hidden);
        return approx;
    }
    screenState(hidden, approx.data());
    return approx;
}

float GreedyHead::boundOf(std::int64_t row, const float* hidden) const {
    if (packed_.packed.empty())
        return 0;  // the screen is exact
    const float bytesError = kernels::byteProductsAvailable(packed_) ? kernels::byteCopy(hidden, hiddenSize_).error : 0;
    return rowBound(std::size_t(row), norm(hidden, hiddenSize_), bytesError);
}

float GreedyHead::rowBound(std::size_t row, float stateNorm, float bytesError) const {
    return stateNorm * errors_[row] + bytesError * spreads_[row];
}

GreedyHead::Screened GreedyHead::screenState(const float* hidden, float* approx) const {
    std::vector<float> sums(std::size_t(hiddenSize_ / packed_.groupSize));
    kernels::groupSums(hidden, hiddenSize_, packed_.groupSize, sums.data());
    std::optional<kernels::ByteVector> bytes;
    if (kernels::byteProductsAvailable(packed_))
        bytes = kernels::byteCopy(hidden, hiddenSize_);
    const WeightMatrix copy(packed_);
    Screened out{std::vector<RowValue>(std::size_t((vocabSize_ + kBlockRows - 1) / kBlockRows)),
                 bytes ? bytes->error : 0.0f};
    ThreadPool::shared().parallelFor(std::int64_t(out.maxima.size()), [&](std::int64_t b) {
        const std::int64_t r0 = b * kBlockRows, r1 = std::min(vocabSize_, r0 + kBlockRows);
        if (bytes)
            kernels::quantizedRowsAgainstBytes(packed_, *bytes, sums.data(), r0, r1, approx + r0);
        else
            copy.dotRows(hidden, sums.data(), r0, r1, approx + r0);
        const float* top = std::max_element(approx + r0, approx + r1);
        out.maxima[std::size_t(b)] = {*top, std::int64_t(top - approx)};
    });
    return out;
}

std::int64_t GreedyHead::operator()(const Tensor& hidden) const {
    if (hidden.numel() != hiddenSize_ || hidden.dtype() != DType::F32)
        throw std::invalid_argument("GreedyHead expects " + std::to_string(hiddenSize_) +
                                    " F32 values, got " + shapeText(hidden.shape()));
    return (*this)(hidden.data<float>());
}

std::int64_t GreedyHead::operator()(const float* hidden) const {
    return choose(hidden).token;
}

GreedyHead::Choice GreedyHead::choose(const float* hidden) const {
    if (packed_.packed.empty()) {  // the screen is exact
        const std::vector<float> exact = screen(hidden);
        return {std::int64_t(std::max_element(exact.begin(), exact.end()) - exact.begin()), vocabSize_};
    }
    std::vector<float> approx(static_cast<std::size_t>(vocabSize_));
    const auto [maxima, bytesError] = screenState(hidden, approx.data());
    RowValue best = maxima.front();
    for (const RowValue& m : maxima) best = higherOf(best, m);
    const std::int64_t candidate = best.row;
    const float n = norm(hidden, hiddenSize_);
    const std::vector<float> sums = groupSumsOf(hidden);
    best.value = exactLogit(candidate, hidden, sums.data());
    // bf16 rounding is monotone, so a row can round to the threshold or above only if its
    // float logit lies above the bf16 value next below the threshold, which this is under.
    const float reach = best.value - std::fabs(best.value) * kBf16Step - std::numeric_limits<float>::min();
    std::vector<RowValue> blockBest(maxima.size(), RowValue{-INFINITY, -1});
    std::vector<std::int64_t> rescored(maxima.size(), 0);
    ThreadPool::shared().parallelFor(std::int64_t(maxima.size()), [&](std::int64_t b) {
        const std::int64_t r0 = b * kBlockRows, r1 = std::min(vocabSize_, r0 + kBlockRows);
        const auto passes = [&](std::int64_t r) {
            return r < r1 && r != candidate && approx[std::size_t(r)] + rowBound(std::size_t(r), n, bytesError) >= reach;
        };
        float exact[kBlockRows];
        // Runs of neighbouring rows go through the kernel together, several rows a pass.
        for (std::int64_t r = r0, end; r < r1; r = end) {
            if (!passes(r)) {
                end = r + 1;
                continue;
            }
            for (end = r + 1; passes(end);) ++end;
            original_.dotRows(hidden, sums.data(), r, end, exact);
            for (std::int64_t k = r; k < end; ++k)
                blockBest[std::size_t(b)] = higherOf(blockBest[std::size_t(b)], {roundToBf16(exact[k - r]), k});
            rescored[std::size_t(b)] += end - r;
        }
    });
    for (const RowValue& m : blockBest)
        if (m.row >= 0)
            best = higherOf(best, m);
    return {best.row, std::accumulate(rescored.begin(), rescored.end(), std::int64_t(1))};
}

}  // namespace qv::model
