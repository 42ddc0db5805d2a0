/*
 * Turns per-image benchmark results into a report: summary statistics per mode over all images and
 * over each non-empty bucket, plus two lists of the ten lowest-scoring images for one primary
 * mode. Non-finite values are dropped before any mean, quantile or peak, and stored figures are
 * rounded half away from zero to fixed decimal places. buildReport calls aggregatesOver for all
 * results and for each bucket; it collects one mode's results at a time and hands them to
 * computeAggregate. pickPrimaryMode then chooses the mode whose scores fill the worst lists.
 */
#include <algorithm>
#include <cmath>

#include "services/benchmark/corpus_report.h"
#include "services/benchmark/number_text.h"
#include "base/encoding/utc_timestamp.h"

namespace qv::CorpusRunner {
namespace {

using NumberText::roundedHalfAway;

// Drops NaN and both infinities, keeping the remaining values in their order.
std::vector<double> finiteValues(const std::vector<double>& values) {
    std::vector<double> finite;
    for (const double value : values) {
        if (std::isfinite(value))
            finite.push_back(value);
    }
    return finite;
}

// The mean of the finite values; 0 when there are none.
double finiteMean(const std::vector<double>& values) {
    const std::vector<double> finite = finiteValues(values);
    if (finite.empty())
        return 0;
    double sum = 0;
    for (const double value : finite) sum += value;
    return sum / static_cast<double>(finite.size());
}

// Lowest first; scores that are not numbers sort after every number, so the comparison stays a
// strict order and such images still show.
void sortAscendingBy(std::vector<WorstEntry>& entries, double WorstEntry::*score) {
    // A stable sort, so equal scores keep the order in which the results arrived.
    std::stable_sort(entries.begin(), entries.end(), [score](const WorstEntry& a, const WorstEntry& b) {
        const double x = a.*score;
        const double y = b.*score;
        if (std::isnan(x) || std::isnan(y))
            return !std::isnan(x) && std::isnan(y);
        return x < y;
    });
}

constexpr std::size_t kWorstListLength = 10;

// Takes the candidates by value, so each call sorts its own copy; the lowest ten scores are the
// worst.
std::vector<WorstEntry> worstBy(std::vector<WorstEntry> candidates, double WorstEntry::*score) {
    sortAscendingBy(candidates, score);
    if (candidates.size() > kWorstListLength)
        candidates.resize(kWorstListLength);
    return candidates;
}

std::map<std::string, CorpusModeAggregate> aggregatesOver(
    const std::vector<const CorpusImageResult*>& results, const std::vector<std::string>& modes) {
    std::map<std::string, CorpusModeAggregate> aggregates;
    for (const std::string& mode : modes) {
        std::vector<CorpusModeResult> items;
        for (const CorpusImageResult* result : results) {
            const auto found = result->modeResults.find(mode);
            if (found != result->modeResults.end())
                items.push_back(found->second);
        }
        // A mode absent from every result gives an empty list, for which computeAggregate returns
        // nothing, so that mode gets no entry.
        if (auto aggregate = computeAggregate(mode, items))
            aggregates.emplace(mode, std::move(*aggregate));
    }
    return aggregates;
}

}  // namespace

const std::vector<std::string>& primaryModeFallbackOrder() {
    static const std::vector<std::string> order{"accurate", "fast", "facetor"};
    return order;
}

// Returns the first fallback mode present, otherwise the set's smallest name, otherwise nothing;
// for example {"fast","zeta"} gives "fast" and {"beta","zeta"} gives "beta".
std::optional<std::string> pickPrimaryMode(const std::set<std::string>& available,
                                           const std::vector<std::string>& fallbackOrder) {
    for (const std::string& mode : fallbackOrder) {
        if (available.contains(mode))
            return mode;
    }
    if (available.empty())
        return std::nullopt;
    return *available.begin();
}

// Interpolates linearly between neighbouring ranks of already sorted input; for {1,2,3,4} and q
// 0.1, position is 0.3, so the result is 0.7*1 + 0.3*2 = 1.3. A q outside 0 to 1 is clamped first.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    if (sorted.size() == 1)
        return sorted.front();
    const double clamped = std::clamp(q, 0.0, 1.0);
    const double position = clamped * static_cast<double>(sorted.size() - 1);
    const auto lower = static_cast<std::size_t>(std::floor(position));
    // When q is 1, position is size-1 and lower+1 would run past the end; min keeps upper on the
    // last element.
    const std::size_t upper = std::min(lower + 1, sorted.size() - 1);
    const double fraction = position - static_cast<double>(lower);
    return (1 - fraction) * sorted[lower] + fraction * sorted[upper];
}

CorpusMetricStats summarizeStats(const std::vector<double>& values) {
    std::vector<double> sorted = finiteValues(values);
    std::sort(sorted.begin(), sorted.end());
    // No finite values gives default-constructed stats.
    if (sorted.empty())
        return {};
    double sum = 0;
    for (const double value : sorted) sum += value;
    return {.mean = roundedHalfAway(sum / static_cast<double>(sorted.size()), 5),
            .median = roundedHalfAway(quantile(sorted, 0.5), 5),
            .p10 = roundedHalfAway(quantile(sorted, 0.1), 5),
            .p90 = roundedHalfAway(quantile(sorted, 0.9), 5)};
}

std::optional<CorpusModeAggregate> computeAggregate(const std::string& mode,
                                                    const std::vector<CorpusModeResult>& items) {
    if (items.empty())
        return std::nullopt;
    std::vector<double> ssim, edgeIoU, composite, editability, anchors, bytes, wall, rss;
    // Kept as a double, so the division below yields a fraction rather than an integer quotient.
    double cricutReady = 0;
    for (const CorpusModeResult& item : items) {
        ssim.push_back(item.ssim);
        edgeIoU.push_back(item.edgeIoU);
        composite.push_back(item.composite);
        editability.push_back(item.editability.editabilityScore);
        anchors.push_back(static_cast<double>(item.editability.anchorNodeCount));
        bytes.push_back(static_cast<double>(item.editability.byteSize));
        wall.push_back(item.wallSeconds);
        rss.push_back(item.rssMB);
        // Each passing result adds one; 3 passes out of 4 items give a rate of 0.75.
        cricutReady += item.editability.cricutReadyPass ? 1 : 0;
    }
    const std::vector<double> finiteRSS = finiteValues(rss);
    // The peak uses finite values only and is 0 when there are none.
    const double peakRSS = finiteRSS.empty() ? 0 : *std::max_element(finiteRSS.begin(), finiteRSS.end());
    // Never zero here, because an empty item list returned earlier.
    const auto n = static_cast<double>(items.size());
    return CorpusModeAggregate{.mode = mode,
                               .count = static_cast<int64_t>(items.size()),
                               .ssim = summarizeStats(ssim),
                               .edgeIoU = summarizeStats(edgeIoU),
                               .composite = summarizeStats(composite),
                               .editabilityScore = summarizeStats(editability),
                               .meanAnchorNodes = roundedHalfAway(finiteMean(anchors), 2),
                               .meanByteSize = roundedHalfAway(finiteMean(bytes), 2),
                               .meanWallSeconds = roundedHalfAway(finiteMean(wall), 4),
                               .peakRssMB = roundedHalfAway(peakRSS, 2),
                               .cricutReadyRate = roundedHalfAway(cricutReady / n, 4)};
}

CorpusMetricsReport buildReport(const CorpusRunConfig& config, const std::vector<std::string>& modesEvaluated,
                                const std::vector<CorpusImageResult>& results) {
    CorpusMetricsReport report;
    report.generatedAt = UTCTimestamp::now();
    report.manifestPath = config.manifestURL.string();
    report.precision = config.precision;
    report.totalImages = static_cast<int64_t>(results.size());
    report.modesEvaluated = modesEvaluated;
    // The report carries every per-image result alongside the aggregates.
    report.results = results;

    std::vector<const CorpusImageResult*> all;
    for (const CorpusImageResult& result : results) all.push_back(&result);
    report.overallAggregates = aggregatesOver(all, modesEvaluated);

    // Buckets are visited in declaration order, and a bucket with no images gets no summary.
    for (const CorpusBucket bucket : CorpusBuckets::allCases()) {
        std::vector<const CorpusImageResult*> inBucket;
        for (const CorpusImageResult& result : results) {
            if (result.bucket == bucket)
                inBucket.push_back(&result);
        }
        if (inBucket.empty())
            continue;
        report.bucketSummaries.push_back(
            {.bucket = bucket,
             .displayTitle = std::string(CorpusBuckets::displayTitle(bucket)),
             .expectedStrategy = std::string(CorpusBuckets::expectedStrategy(bucket)),
             .imageCount = static_cast<int64_t>(inBucket.size()),
             .modeAggregates = aggregatesOver(inBucket, modesEvaluated)});
    }

    const auto primary =
        pickPrimaryMode({modesEvaluated.begin(), modesEvaluated.end()}, primaryModeFallbackOrder());
    // With no modes evaluated there is no primary mode, and both worst lists stay empty.
    if (!primary)
        return report;
    std::vector<WorstEntry> candidates;
    for (const CorpusImageResult& result : results) {
        const auto found = result.modeResults.find(*primary);
        // Images without a result for the primary mode are left out of both worst lists.
        if (found == result.modeResults.end())
            continue;
        const CorpusModeResult& mode = found->second;
        candidates.push_back({.id = result.id,
                              .bucket = std::string(CorpusBuckets::rawValue(result.bucket)),
                              .mode = *primary,
                              .ssim = mode.ssim,
                              .edgeIoU = mode.edgeIoU,
                              .editabilityScore = mode.editability.editabilityScore,
                              .anchorNodes = mode.editability.anchorNodeCount});
    }
    // Each list sorts its own copy of the same candidates, so the two orders do not affect each
    // other.
    report.worstSSIM = worstBy(candidates, &WorstEntry::ssim);
    report.worstEditability = worstBy(candidates, &WorstEntry::editabilityScore);
    return report;
}

}  // namespace qv::CorpusRunner
