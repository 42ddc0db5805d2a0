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
// step, so the chunks of all the rows sampled together run in one loop on the pool; their
// partial sums are added in chunk order, so a row's draw never depends on the threads that
// ran it or on the rows beside it.
constexpr std::size_t kChunk = 8192;

// Rows worked on together, each a row of logits or log-probabilities.
using Rows = std::span<const std::span<float>>;

std::size_t chunkCount(std::size_t n) {
    return (n + kChunk - 1) / kChunk;
}

// f(row, begin, end, chunk) for every chunk of every row, in one loop on the pool.
template <class F>
void forChunks(Rows rows, F&& f) {
    std::vector<std::int64_t> first(rows.size() + 1, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) first[r + 1] = first[r] + std::int64_t(chunkCount(rows[r].size()));
    ThreadPool::shared().parallelFor(first.back(), [&](std::int64_t t) {
        const std::size_t r = std::size_t(std::upper_bound(first.begin(), first.end(), t) - first.begin() - 1);
        const std::size_t c = std::size_t(t - first[r]), begin = c * kChunk;
        f(r, begin, std::min(rows[r].size(), begin + kChunk), c);
    });
}

// Per row, Σ term(row, i) of each chunk, in order within the chunk.
template <class F>
std::vector<std::vector<double>> chunkSums(Rows rows, F&& term) {
    std::vector<std::vector<double>> partial(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) partial[r].assign(chunkCount(rows[r].size()), 0.0);
    forChunks(rows, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t c) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += term(r, i);
        partial[r][c] = sum;
    });
    return partial;
}

double inOrder(const std::vector<double>& partial) {
    double total = 0;
    for (double p : partial) total += p;
    return total;
}

// The largest entry of each chunk of x[begin ..< end], −∞ for none (NaN entries are passed over).
float chunkMaximum(const float* x, std::size_t begin, std::size_t end) {
    float top = kMinusInfinity;
    for (std::size_t i = begin; i < end; ++i) top = x[i] > top ? x[i] : top;
    return top;
}

// Each row's largest entry, from the largest of its chunks.
std::vector<float> largestOf(const std::vector<std::vector<float>>& chunkMaxima) {
    std::vector<float> tops;
    for (const std::vector<float>& row : chunkMaxima) tops.push_back(*std::max_element(row.begin(), row.end()));
    return tops;
}

std::vector<std::vector<float>> chunkMaximaOf(Rows rows) {
    std::vector<std::vector<float>> maxima(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) maxima[r].assign(chunkCount(rows[r].size()), kMinusInfinity);
    return maxima;
}

std::vector<float> rowMaxima(Rows rows) {
    std::vector<std::vector<float>> maxima = chunkMaximaOf(rows);
    forChunks(rows, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t c) {
        maxima[r][c] = chunkMaximum(rows[r].data(), begin, end);
    });
    return largestOf(maxima);
}

std::int64_t argMax(std::span<const float> x) {
    std::int64_t best = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i] > x[std::size_t(best)])
            best = std::int64_t(i);
    return best;
}

// The repetition penalty on x[begin ..< end]: l < 0 becomes l · penalty and any other l
// becomes l ÷ penalty where the id is seen; ids past the end of `seen` are not.
void penaliseRange(float* x, const std::vector<bool>& seen, float penalty, std::size_t begin, std::size_t end) {
    if (penalty == 1.0f)
        return;
    for (std::size_t i = begin; i < std::min(end, seen.size()); ++i)
        if (seen[i])
            x[i] = x[i] < 0 ? x[i] * penalty : x[i] / penalty;
}

// Each row's log-probabilities, from its largest entry; returns each row's largest
// log-probability. Rounding keeps the order of the entries, so the largest entry stays the
// largest and no pass has to look for it again.
std::vector<float> logSoftmaxRows(Rows rows, const std::vector<float>& tops) {
    const auto sums = chunkSums(rows, [&](std::size_t r, std::size_t i) {
        return std::exp(double(rows[r][i]) - double(tops[r]));
    });
    std::vector<float> logSums;
    for (std::size_t r = 0; r < rows.size(); ++r)
        logSums.push_back(float(double(tops[r]) + std::log(inOrder(sums[r]))));
    forChunks(rows, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t) {
        float* x = rows[r].data();
        const float logSum = logSums[r];
        for (std::size_t i = begin; i < end; ++i) x[i] -= logSum;
    });
    std::vector<float> largest;
    for (std::size_t r = 0; r < rows.size(); ++r) largest.push_back(tops[r] - logSums[r]);
    return largest;
}

// Where one row's nucleus mark falls, from each chunk's mass per bucket: the bucket holding
// it, the mass of the buckets above that one, and the mark.
struct NucleusCrossing {
    std::size_t bucket = 0;
    double above = 0, target = 0;
};

NucleusCrossing crossingOf(const std::vector<std::vector<double>>& chunkMass, float topP) {
    std::vector<double> mass(kTopPBuckets, 0.0);
    double total = 0;
    for (const std::vector<double>& part : chunkMass)
        for (std::size_t b = 0; b < kTopPBuckets; ++b) {
            mass[b] += part[b];
            total += part[b];
        }
    NucleusCrossing c;
    c.target = double(topP) * total;
    while (c.bucket + 1 < kTopPBuckets && c.above + mass[c.bucket] < c.target) c.above += mass[c.bucket++];
    return c;
}

// The nucleus's threshold from the entries of the crossing bucket: the entries below it are
// filtered, and −∞ filters none.
float nucleusThreshold(std::vector<float> inBucket, const NucleusCrossing& crossing) {
    if (inBucket.empty())
        return kMinusInfinity;  // rounding left the mark past the whole mass: everything survives
    std::sort(inBucket.begin(), inBucket.end(), std::greater<float>());
    float threshold = inBucket.front();
    double above = crossing.above;
    for (float v : inBucket) {
        if (above >= crossing.target)
            break;
        threshold = v;
        above += std::exp(double(v));
    }
    return threshold;
}

// Every row with 0 < topP[row] < 1 filtered by its nucleus; the others stay as they are.
// allTops: each row's largest entry, which the nucleus always keeps.
void applyTopPRows(Rows all, std::span<const float> topPs, const std::vector<float>& allTops) {
    std::vector<std::span<float>> filtered;
    std::vector<float> topP, tops;
    for (std::size_t r = 0; r < all.size(); ++r)
        if (topPs[r] > 0 && topPs[r] < 1) {
            filtered.push_back(all[r]);
            topP.push_back(topPs[r]);
            tops.push_back(allTops[r]);
        }
    const Rows rows(filtered);
    // Walking the entries from the most probable down, an entry survives while the mass
    // ranked above it is still short of the mark. A flat row keeps most of its entries, so
    // the walk goes by buckets of log-probability first and orders only the bucket in
    // which the mark falls.
    std::vector<std::vector<std::uint16_t>> bucketOf(rows.size());
    std::vector<std::vector<std::vector<double>>> chunkMass(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        bucketOf[r].resize(rows[r].size());
        chunkMass[r].resize(chunkCount(rows[r].size()));
    }
    forChunks(rows, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t c) {
        std::vector<double>& mass = chunkMass[r][c];
        mass.assign(kTopPBuckets, 0.0);
        for (std::size_t i = begin; i < end; ++i) {
            const double depth = (double(tops[r]) - double(rows[r][i])) / kTopPBucketDepth * double(kTopPBuckets);
            const std::size_t bucket = depth < double(kTopPBuckets - 1) ? std::size_t(depth) : kTopPBuckets - 1;
            bucketOf[r][i] = std::uint16_t(bucket);
            mass[bucket] += std::exp(double(rows[r][i]));
        }
    });
    std::vector<NucleusCrossing> crossings;
    std::vector<std::vector<std::vector<float>>> inBucket(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        crossings.push_back(crossingOf(chunkMass[r], topP[r]));
        inBucket[r].resize(chunkCount(rows[r].size()));
    }
    forChunks(rows, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t c) {
        for (std::size_t i = begin; i < end; ++i)
            if (bucketOf[r][i] == crossings[r].bucket)
                inBucket[r][c].push_back(rows[r][i]);
    });
    std::vector<float> thresholds;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<float> values;
        for (const std::vector<float>& part : inBucket[r]) values.insert(values.end(), part.begin(), part.end());
        thresholds.push_back(nucleusThreshold(std::move(values), crossings[r]));
    }
    forChunks(rows, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t) {
        float* x = rows[r].data();
        const float threshold = thresholds[r];
        for (std::size_t i = begin; i < end; ++i)
            if (x[i] < threshold)
                x[i] = kMinusInfinity;
    });
}

// One index per row from the categorical distribution whose unnormalised log-probabilities
// the row holds, drawn with the row's random state; entries at −∞ carry no mass and are
// never drawn.
// tops: each row's largest entry.
std::vector<std::int64_t> drawCategorical(Rows rows, std::span<RowRandomState* const> states,
                                          const std::vector<float>& tops) {
    const auto weight = [&](std::size_t r, std::size_t i) {
        const float v = rows[r][i];
        return v == kMinusInfinity ? 0.0 : std::exp(double(v) - double(tops[r]));
    };
    const auto chunkMass = chunkSums(rows, weight);
    std::vector<std::int64_t> drawn;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<double>& masses = chunkMass[r];
        const double mark = states[r]->nextUniform() * inOrder(masses);
        // The chunk in which the running mass passes the mark, then the entry within it.
        double running = 0;
        std::size_t c = 0;
        while (c + 1 < masses.size() && running + masses[c] <= mark) running += masses[c++];
        std::int64_t last = -1;
        for (std::size_t i = c * kChunk; i < rows[r].size(); ++i) {
            const double w = weight(r, i);
            if (w == 0)
                continue;
            running += w;
            last = std::int64_t(i);
            if (running > mark)
                break;
        }
        // Past the loop's end, rounding left the mark just past the whole mass.
        drawn.push_back(last >= 0 ? last : argMax(rows[r]));
    }
    return drawn;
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
    forChunks(Rows(&rowLogits, 1), [&](std::size_t, std::size_t begin, std::size_t end, std::size_t) {
        penaliseRange(rowLogits.data(), rowSeen, penalty, begin, end);
    });
}

void logSoftmax(std::span<float> x) {
    logSoftmaxRows(Rows(&x, 1), rowMaxima(Rows(&x, 1)));
}

void applyTopP(std::span<float> x, float topP) {
    applyTopPRows(Rows(&x, 1), std::span<const float>(&topP, 1), rowMaxima(Rows(&x, 1)));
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

std::vector<std::int64_t> sampleRows(std::span<const float> logits, std::span<const RowToSample> rows) {
    const std::size_t vocab = rows.empty() ? 0 : logits.size() / rows.size();
    std::vector<std::vector<float>> buffers(rows.size(), std::vector<float>(vocab));
    std::vector<std::span<float>> all;
    for (std::vector<float>& b : buffers) all.push_back(b);
    std::vector<std::vector<float>> maxima = chunkMaximaOf(all);
    forChunks(all, [&](std::size_t r, std::size_t begin, std::size_t end, std::size_t c) {
        const float* source = logits.data() + r * vocab;
        float* x = all[r].data();
        std::copy(source + begin, source + end, x + begin);
        if (rows[r].seen)
            penaliseRange(x, *rows[r].seen, rows[r].settings->repetitionPenalty, begin, end);
        maxima[r][c] = chunkMaximum(x, begin, end);
    });
    const std::vector<float> allTops = largestOf(maxima);
    std::vector<std::int64_t> next(rows.size());
    std::vector<std::span<float>> sampled;
    std::vector<std::size_t> sampledRows;
    std::vector<float> topPs, tops;
    std::vector<RowRandomState*> states;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const SamplingSettings& settings = *rows[r].settings;
        // A negative temperature would turn the filtered −∞ entries into +∞ and draw one of
        // them; it is taken as the greedy choice, like 0.
        if (!(settings.temperature > 0)) {
            next[r] = argMax(all[r]);
            continue;
        }
        sampled.push_back(all[r]);
        sampledRows.push_back(r);
        topPs.push_back(settings.topP);
        tops.push_back(allTops[r]);
        states.push_back(rows[r].randomState ? rows[r].randomState : &threadState());
    }
    tops = logSoftmaxRows(sampled, tops);
    applyTopPRows(sampled, topPs, tops);
    for (std::size_t k = 0; k < sampled.size(); ++k) {
        const SamplingSettings& settings = *rows[sampledRows[k]].settings;
        if (settings.topK > 0)
            applyTopK(sampled[k], settings.topK);
    }
    std::vector<float> scales;
    for (std::size_t k = 0; k < sampled.size(); ++k) {
        scales.push_back(1.0f / clampTemperature(rows[sampledRows[k]].settings->temperature));
        tops[k] *= scales[k];  // the largest entry survives the filters
    }
    forChunks(sampled, [&](std::size_t k, std::size_t begin, std::size_t end, std::size_t) {
        float* x = sampled[k].data();
        const float scale = scales[k];
        for (std::size_t i = begin; i < end; ++i) x[i] *= scale;
    });
    const std::vector<std::int64_t> drawn = drawCategorical(sampled, states, tops);
    for (std::size_t k = 0; k < sampled.size(); ++k) next[sampledRows[k]] = drawn[k];
    return next;
}

std::int64_t sampleRow(std::span<const float> logits, const SamplingSettings& settings,
                       const std::vector<bool>* rowSeen, RowRandomState* randomState) {
    const RowToSample row{&settings, rowSeen, randomState};
    return sampleRows(logits, std::span<const RowToSample>(&row, 1))[0];
}

}  // namespace qv::model::SVGTokenSampler
