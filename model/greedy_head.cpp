#include "model/greedy_head.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/tensor/matvec_kernels.h"
#include "model/tensor/thread_pool.h"

namespace qv::model {
namespace {

constexpr int kScreenBits = 4;
// A finer copy over an already quantised layer, whose 8-bit steps the 4-bit copy must track.
constexpr int kScreenGroupOverQuantized = 32;
constexpr int kScreenGroupOverPlain = 64;
// Slack of the bound per unit of |x|·(|W_r| + |R_r|): covers the bf16 rounding of the copy
// and of the exact logit (a relative 2^-9 each) several times over.
constexpr float kNormSlack = 0.03f;
// Relative and absolute slack on the screened value for the rounding of the screen itself.
constexpr float kRelativeSlack = 0.01f;
constexpr float kAbsoluteSlack = 0.01f;
// Rows whose exact logits one pool task computes.
constexpr std::int64_t kRescoreTaskRows = 256;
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

}  // namespace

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
    const std::int64_t blocks = (vocabSize_ + kBuildRows - 1) / kBuildRows;
    ThreadPool::shared().parallelFor(blocks, [&](std::int64_t b) {
        const std::int64_t r0 = b * kBuildRows, n = std::min(vocabSize_, r0 + kBuildRows) - r0;
        std::vector<float> w(static_cast<std::size_t>(n * hiddenSize_)), rounded(w.size()), back(w.size());
        original_.rowsAsFloat(r0, n, w.data());
        std::transform(w.begin(), w.end(), rounded.begin(), roundToBf16);
        quantizeRows(rounded.data(), r0, n, packed_);
        dequantizeRows(packed_, r0, n, back.data());
        for (std::int64_t i = 0; i < n; ++i) {
            const float* wr = w.data() + i * hiddenSize_;
            const float* rr = back.data() + i * hiddenSize_;
            std::vector<float> diff(static_cast<std::size_t>(hiddenSize_));
            for (std::int64_t c = 0; c < hiddenSize_; ++c) diff[std::size_t(c)] = wr[c] - rr[c];
            errors_[std::size_t(r0 + i)] =
                norm(diff.data(), hiddenSize_) + kNormSlack * (norm(wr, hiddenSize_) + norm(rr, hiddenSize_));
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
    multiplyTransposed(WeightMatrix(packed_), hidden, 1, approx.data());
    return approx;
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
    const std::vector<float> approx = screen(hidden);
    const auto candidate = std::int64_t(std::max_element(approx.begin(), approx.end()) - approx.begin());
    if (packed_.packed.empty())
        return {candidate, vocabSize_};  // the screen was exact
    const float n = norm(hidden, hiddenSize_);
    const std::vector<float> sums = groupSumsOf(hidden);
    const float threshold = exactLogit(candidate, hidden, sums.data());
    std::vector<std::int64_t> passing;
    for (std::int64_t r = 0; r < vocabSize_; ++r) {
        const float a = approx[std::size_t(r)];
        const float upper = a + n * errors_[std::size_t(r)] + kRelativeSlack * std::fabs(a) + kAbsoluteSlack;
        if (upper >= threshold && r != candidate)
            passing.push_back(r);
    }
    std::vector<float> exact(passing.size());
    const std::int64_t tasks = (std::int64_t(passing.size()) + kRescoreTaskRows - 1) / kRescoreTaskRows;
    ThreadPool::shared().parallelFor(tasks, [&](std::int64_t t) {
        const std::size_t end = std::min(passing.size(), std::size_t((t + 1) * kRescoreTaskRows));
        for (std::size_t i = std::size_t(t * kRescoreTaskRows); i < end; ++i)
            exact[i] = exactLogit(passing[i], hidden, sums.data());
    });
    Choice best{candidate, std::int64_t(passing.size()) + 1};
    float bestValue = threshold;
    for (std::size_t i = 0; i < passing.size(); ++i)
        if (exact[i] > bestValue || (exact[i] == bestValue && passing[i] < best.token)) {
            best.token = passing[i];
            bestValue = exact[i];
        }
    return best;
}

}  // namespace qv::model
