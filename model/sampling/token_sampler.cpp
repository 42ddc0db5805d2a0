#include "model/sampling/token_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::model::SVGTokenSampler {
namespace {

constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
// The nucleus walk's buckets: 2048 over the 64 nats below the largest entry (anything
// deeper weighs less than e^-64 of it and shares the last bucket).
constexpr std::size_t kTopPBuckets = 2048;
constexpr double kTopPBucketDepth = 64.0;

std::int64_t argMax(std::span<const float> x) {
    std::int64_t best = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i] > x[std::size_t(best)])
            best = std::int64_t(i);
    return best;
}

// One index from the categorical distribution whose unnormalised log-probabilities are x;
// entries at −∞ carry no mass and are never drawn.
std::int64_t drawCategorical(std::span<const float> x, RowRandomState& state) {
    const float top = *std::max_element(x.begin(), x.end());
    std::vector<double> weights(x.size());
    double total = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        weights[i] = x[i] == kMinusInfinity ? 0.0 : std::exp(double(x[i]) - double(top));
        total += weights[i];
    }
    const double mark = state.nextUniform() * total;
    double running = 0;
    std::int64_t last = argMax(x);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (weights[i] == 0)
            continue;
        running += weights[i];
        last = std::int64_t(i);
        if (running > mark)
            return last;
    }
    return last;  // rounding left the mark just past the whole mass
}

RowRandomState& threadState() {
    thread_local RowRandomState state = RowRandomState::fromClock();
    return state;
}

}  // namespace

float clampTemperature(float temperature) {
    return temperature > 0 && temperature < minimumTemperature ? minimumTemperature : temperature;
}

void applyRepetitionPenalty(std::span<float> rowLogits, const std::vector<bool>& rowSeen, float penalty) {
    if (penalty == 1.0f)
        return;
    const std::size_t n = std::min(rowLogits.size(), rowSeen.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!rowSeen[i])
            continue;
        float& l = rowLogits[i];
        l = l < 0 ? l * penalty : l / penalty;
    }
}

void logSoftmax(std::span<float> x) {
    const float top = *std::max_element(x.begin(), x.end());
    double sum = 0;
    for (float v : x) sum += std::exp(double(v) - double(top));
    const float logSum = float(double(top) + std::log(sum));
    for (float& v : x) v -= logSum;
}

void applyTopP(std::span<float> x, float topP) {
    if (!(topP > 0 && topP < 1))
        return;
    // Walking the entries from the most probable down, an entry survives while the mass
    // ranked above it is still short of the mark. A flat row keeps most of its entries, so
    // the walk goes by buckets of log-probability first and orders only the bucket in
    // which the mark falls.
    const float top = *std::max_element(x.begin(), x.end());
    const auto bucketOf = [&](float v) {
        const double depth = (double(top) - double(v)) / kTopPBucketDepth * double(kTopPBuckets);
        return depth < double(kTopPBuckets - 1) ? std::size_t(depth) : std::size_t(kTopPBuckets - 1);
    };
    std::vector<double> mass(kTopPBuckets, 0.0);
    double total = 0;
    for (float v : x) {
        const double a = std::exp(double(v));
        mass[bucketOf(v)] += a;
        total += a;
    }
    const double target = double(topP) * total;
    double above = 0;
    std::size_t crossing = 0;
    while (crossing + 1 < kTopPBuckets && above + mass[crossing] < target) above += mass[crossing++];

    std::vector<float> inBucket;
    for (float v : x)
        if (bucketOf(v) == crossing)
            inBucket.push_back(v);
    if (inBucket.empty())
        return;  // rounding left the mark past the whole mass: everything survives
    std::sort(inBucket.begin(), inBucket.end(), std::greater<float>());
    float threshold = inBucket.front();
    for (float v : inBucket) {
        if (above >= target)
            break;
        threshold = v;
        above += std::exp(double(v));
    }
    for (float& v : x)
        if (v < threshold)
            v = kMinusInfinity;
}

void applyTopK(std::span<float> x, std::int64_t topK) {
    if (!(topK > 0 && topK < std::int64_t(x.size())))
        return;
    std::vector<float> values(x.begin(), x.end());
    std::nth_element(values.begin(), values.begin() + (topK - 1), values.end(), std::greater<float>());
    const float boundary = values[std::size_t(topK - 1)];
    std::int64_t tiesKept = topK - std::count_if(x.begin(), x.end(), [&](float v) { return v > boundary; });
    for (float& v : x) {
        if (v > boundary)
            continue;
        if (v == boundary && tiesKept > 0) {
            --tiesKept;
            continue;
        }
        v = kMinusInfinity;
    }
}

std::int64_t sampleRow(std::span<const float> logits, const SamplingSettings& settings,
                       const std::vector<bool>* rowSeen, RowRandomState* randomState) {
    std::vector<float> row(logits.begin(), logits.end());
    if (rowSeen)
        applyRepetitionPenalty(row, *rowSeen, settings.repetitionPenalty);
    // A negative temperature would turn the filtered −∞ entries into +∞ and draw one of
    // them; it is taken as the greedy choice, like 0.
    if (!(settings.temperature > 0))
        return argMax(row);
    logSoftmax(row);
    applyTopP(row, settings.topP);
    if (settings.topK > 0)
        applyTopK(row, settings.topK);
    const float scale = 1.0f / clampTemperature(settings.temperature);
    for (float& v : row) v *= scale;
    return drawCategorical(row, randomState ? *randomState : threadState());
}

}  // namespace qv::model::SVGTokenSampler
