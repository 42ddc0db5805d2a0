#include "model/sampling/token_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/tensor/thread_pool.h"

namespace qv::model::SVGTokenSampler {
namespace {

constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
// The nucleus walk's buckets: 2048 over the 64 nats below the largest entry (anything
// deeper weighs less than e^-64 of it and shares the last bucket).
constexpr std::size_t kTopPBuckets = 2048;
constexpr double kTopPBucketDepth = 64.0;
// Entries per chunk of the passes over a row. A vocabulary's exponentials take a few
// milliseconds on one core, which a batched decode pays for every sampled row of every
// step, so the chunks run on the pool; their partial sums are added in chunk order, so a
// row's draw never depends on the threads that ran it.
constexpr std::size_t kChunk = 8192;

std::int64_t chunkCount(std::size_t n) {
    return std::int64_t((n + kChunk - 1) / kChunk);
}

// f(begin, end, chunk) for every chunk of 0 ..< n, on the pool.
template <class F>
void forChunks(std::size_t n, F&& f) {
    ThreadPool::shared().parallelFor(chunkCount(n), [&](std::int64_t c) {
        const std::size_t begin = std::size_t(c) * kChunk;
        f(begin, std::min(n, begin + kChunk), std::size_t(c));
    });
}

// Σ term(i) over 0 ..< n: each chunk summed in order, then the chunks in order.
template <class F>
double chunkedSum(std::size_t n, F&& term) {
    std::vector<double> partial(std::size_t(chunkCount(n)), 0.0);
    forChunks(n, [&](std::size_t begin, std::size_t end, std::size_t c) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += term(i);
        partial[c] = sum;
    });
    double total = 0;
    for (double p : partial) total += p;
    return total;
}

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
    const auto weight = [&](std::size_t i) {
        return x[i] == kMinusInfinity ? 0.0 : std::exp(double(x[i]) - double(top));
    };
    std::vector<double> chunkMass(std::size_t(chunkCount(x.size())), 0.0);
    forChunks(x.size(), [&](std::size_t begin, std::size_t end, std::size_t c) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += weight(i);
        chunkMass[c] = sum;
    });
    double total = 0;
    for (double m : chunkMass) total += m;
    const double mark = state.nextUniform() * total;
    // The chunk in which the running mass passes the mark, then the entry within it.
    double running = 0;
    std::size_t c = 0;
    while (c + 1 < chunkMass.size() && running + chunkMass[c] <= mark) running += chunkMass[c++];
    std::int64_t last = argMax(x);
    for (std::size_t i = c * kChunk; i < x.size(); ++i) {
        const double w = weight(i);
        if (w == 0)
            continue;
        running += w;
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
    forChunks(std::min(rowLogits.size(), rowSeen.size()), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t i = begin; i < end; ++i) {
            if (!rowSeen[i])
                continue;
            float& l = rowLogits[i];
            l = l < 0 ? l * penalty : l / penalty;
        }
    });
}

void logSoftmax(std::span<float> x) {
    const float top = *std::max_element(x.begin(), x.end());
    const double sum = chunkedSum(x.size(), [&](std::size_t i) { return std::exp(double(x[i]) - double(top)); });
    const float logSum = float(double(top) + std::log(sum));
    forChunks(x.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t i = begin; i < end; ++i) x[i] -= logSum;
    });
}

void applyTopP(std::span<float> x, float topP) {
    if (!(topP > 0 && topP < 1))
        return;
    // Walking the entries from the most probable down, an entry survives while the mass
    // ranked above it is still short of the mark. A flat row keeps most of its entries, so
    // the walk goes by buckets of log-probability first and orders only the bucket in
    // which the mark falls.
    const float top = *std::max_element(x.begin(), x.end());
    std::vector<std::uint16_t> bucketOf(x.size());
    std::vector<std::vector<double>> chunkMass(std::size_t(chunkCount(x.size())));
    forChunks(x.size(), [&](std::size_t begin, std::size_t end, std::size_t c) {
        std::vector<double>& mass = chunkMass[c];
        mass.assign(kTopPBuckets, 0.0);
        for (std::size_t i = begin; i < end; ++i) {
            const double depth = (double(top) - double(x[i])) / kTopPBucketDepth * double(kTopPBuckets);
            const std::size_t bucket = depth < double(kTopPBuckets - 1) ? std::size_t(depth) : kTopPBuckets - 1;
            bucketOf[i] = std::uint16_t(bucket);
            mass[bucket] += std::exp(double(x[i]));
        }
    });
    std::vector<double> mass(kTopPBuckets, 0.0);
    double total = 0;
    for (const std::vector<double>& part : chunkMass)
        for (std::size_t b = 0; b < kTopPBuckets; ++b) {
            mass[b] += part[b];
            total += part[b];
        }
    const double target = double(topP) * total;
    double above = 0;
    std::size_t crossing = 0;
    while (crossing + 1 < kTopPBuckets && above + mass[crossing] < target) above += mass[crossing++];

    std::vector<float> inBucket;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (bucketOf[i] == crossing)
            inBucket.push_back(x[i]);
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
    forChunks(x.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t i = begin; i < end; ++i)
            if (x[i] < threshold)
                x[i] = kMinusInfinity;
    });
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
