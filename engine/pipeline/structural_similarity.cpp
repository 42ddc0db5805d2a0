#include "engine/pipeline/structural_similarity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/pipeline/image_filters.h"
#include "engine/pipeline/vector_clones.h"

namespace qv::StructuralSimilarity {
namespace {

constexpr float kC1 = 6.5025f;   // (0.01 * 255)^2
constexpr float kC2 = 58.5225f;  // (0.03 * 255)^2
constexpr std::size_t kRadius = ImageFilters::kSymmetricRadius;
constexpr std::size_t kWindowRows = 2 * kRadius + 1;

// The centre tap of the normalised window, then the taps 1 to 5 pixels away.
const ImageFilters::SymmetricTaps& halfWindow() {
    static const ImageFilters::SymmetricTaps half = [] {
        std::array<double, kWindowRows> taps{};
        double sum = 0;
        for (std::size_t i = 0; i < kWindowRows; ++i) {
            const double x = (double(i) - double(kRadius)) / 1.5;
            taps[i] = std::exp(-0.5 * x * x);
            sum += taps[i];
        }
        ImageFilters::SymmetricTaps out{};
        for (std::size_t d = 0; d <= kRadius; ++d) out[d] = float(taps[kRadius + d] / sum);
        return out;
    }();
    return half;
}

// The five local moments the index needs: both means, both second moments and the product.
enum Moment : std::size_t { kA, kB, kAA, kBB, kAB, kMoments };

// A², B² and A·B of n values.
QV_VECTOR_CLONES
void products(const float* __restrict a, const float* __restrict b, std::size_t n, float* __restrict aa,
              float* __restrict bb, float* __restrict ab) {
    for (std::size_t i = 0; i < n; ++i) {
        aa[i] = a[i] * a[i];
        bb[i] = b[i] * b[i];
        ab[i] = a[i] * b[i];
    }
}

// The similarity index of n values from their local moments.
QV_VECTOR_CLONES
void indices(const float* __restrict muA, const float* __restrict muB, const float* __restrict sAA,
             const float* __restrict sBB, const float* __restrict sAB, std::size_t n, float* __restrict index) {
    for (std::size_t x = 0; x < n; ++x) {
        const float ma = muA[x], mb = muB[x];
        const float varA = std::max(sAA[x] - ma * ma, 0.0f);
        const float varB = std::max(sBB[x] - mb * mb, 0.0f);
        // Rounding can make a flat window's variance come out just below zero; it is
        // clamped, and so the covariance is held within the bound the two variances
        // set, which it always keeps in exact arithmetic. Equal images score exactly 1.
        const float bound = std::sqrt(varA * varB);
        const float cov = std::clamp(sAB[x] - ma * mb, -bound, bound);
        const float numerator = (2 * ma * mb + kC1) * (2 * cov + kC2);
        const float denominator = std::max((ma * ma + mb * mb + kC1) * (varA + varB + kC2), 1e-8f);
        index[x] = numerator / denominator;
    }
}

class Accumulator {
public:
    Accumulator(std::int64_t width, std::int64_t height, std::int64_t channels)
        : height_(height),
          channels_(std::size_t(channels)),
          values_(std::size_t(width) * channels_),
          margin_(kRadius * channels_) {
        for (auto& padded : padded_) padded.resize(values_ + 2 * margin_);
        for (auto& ring : across_) ring.resize(values_ * kWindowRows);
        for (auto& row : local_) row.resize(values_);
        ratios_.resize(values_);
    }

    double sumOfIndices(const RowSource& rowA, const RowSource& rowB) {
        double sum = 0;
        std::int64_t nextInput = 0;
        for (std::int64_t y = 0; y < height_; ++y) {
            for (; nextInput <= std::min(y + std::int64_t(kRadius), height_ - 1); ++nextInput)
                blurAcross(rowA, rowB, nextInput);
            blurDown(y);
            sum += rowSum();
        }
        return sum;
    }

private:
    // Input row y blurred along the row for all five moments, into ring slot y % 11.
    void blurAcross(const RowSource& rowA, const RowSource& rowB, std::int64_t y) {
        float* a = padded_[kA].data() + margin_;
        float* b = padded_[kB].data() + margin_;
        rowA(y, a);
        rowB(y, b);
        ImageFilters::repeatRowEnds(a, values_, channels_, kRadius);
        ImageFilters::repeatRowEnds(b, values_, channels_, kRadius);
        products(padded_[kA].data(), padded_[kB].data(), padded_[kA].size(), padded_[kAA].data(),
                 padded_[kBB].data(), padded_[kAB].data());
        const std::size_t slot = std::size_t(y) % kWindowRows;
        for (std::size_t m = 0; m < kMoments; ++m) {
            ImageFilters::blurRowSymmetric(padded_[m].data() + margin_, values_, channels_, halfWindow(),
                                           across_[m].data() + slot * values_);
        }
    }

    // Output row y blurred down the column from the eleven rows around it, edges repeated.
    void blurDown(std::int64_t y) {
        for (std::size_t m = 0; m < kMoments; ++m) {
            const float* rows[kWindowRows];
            for (std::size_t k = 0; k < kWindowRows; ++k) {
                const std::int64_t source =
                    std::clamp<std::int64_t>(y + std::int64_t(k) - std::int64_t(kRadius), 0, height_ - 1);
                rows[k] = across_[m].data() + (std::size_t(source) % kWindowRows) * values_;
            }
            ImageFilters::blurRowsSymmetric(rows, values_, halfWindow(), local_[m].data());
        }
    }

    double rowSum() {
        indices(local_[kA].data(), local_[kB].data(), local_[kAA].data(), local_[kBB].data(), local_[kAB].data(),
                values_, ratios_.data());
        const float* ratio = ratios_.data();
        // Four running sums rather than one, so that the additions need not wait on each other.
        double sums[4] = {};
        std::size_t x = 0;
        for (; x + 4 <= values_; x += 4) {
            sums[0] += double(ratio[x]);
            sums[1] += double(ratio[x + 1]);
            sums[2] += double(ratio[x + 2]);
            sums[3] += double(ratio[x + 3]);
        }
        for (std::size_t lane = 0; x < values_; ++x, ++lane) sums[lane] += double(ratio[x]);
        return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }

    std::int64_t height_;
    std::size_t channels_, values_, margin_;
    std::array<std::vector<float>, kMoments> padded_;  // one input row, widened by the window's radius
    std::array<std::vector<float>, kMoments> across_;  // rings of eleven rows blurred along the row
    std::array<std::vector<float>, kMoments> local_;   // the output row's moments
    std::vector<float> ratios_;
};

}  // namespace

double mean(const RowSource& rowA, const RowSource& rowB, std::int64_t width, std::int64_t height,
            std::int64_t channels) {
    Accumulator accumulator(width, height, channels);
    const double sum = accumulator.sumOfIndices(rowA, rowB);
    // Every channel has width * height values, so the mean of the channel means is the mean of all.
    const double meanOfChannels = sum / (double(width) * double(height));
    return std::clamp(meanOfChannels / double(channels), 0.0, 1.0);
}

}  // namespace qv::StructuralSimilarity
