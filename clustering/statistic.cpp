/*
 * Accumulates integer samples as a running sum, sum of squares, count, value histogram and value
 * list. build then derives the mean, the sample deviation, the mode, the median, how often the
 * median occurs and the number of distinct values. build sorts the stored values in place, and
 * median_frequency relies on that order.
 */
#include "clustering/statistic.h"

#include <algorithm>
#include <cmath>

namespace qv::clustering {

void SampleStatBuilder::add(int32_t value) {
    sum_of_squares += int64_t(value) * value;
    sum += value;
    ++count;
    ++histogram[value];
    values.push_back(value);
}

SampleStat SampleStatBuilder::build() {
    SampleStat stat;
    stat.count = count;
    if (count > 0)
        stat.mean = double(sum) / count;
    if (count >= 2)
        stat.deviation = std::sqrt((double(sum_of_squares) - stat.mean * sum) / (count - 1));
    std::sort(values.begin(), values.end());
    uint32_t best = 0;
    for (const auto& [value, occurrences] : histogram) {
        if (occurrences > best) {  // ascending keys: the first of the most frequent is the smallest
            best = occurrences;
            stat.mode = value;
        }
    }
    const size_t n = values.size();
    if (n > 0) {
        // An even count takes the mean of the two middle values, truncated toward zero: 2 and 5
        // give 3.
        stat.median = n % 2 == 1 ? values[n / 2] : int32_t((int64_t(values[n / 2 - 1]) + values[n / 2]) / 2);
    }
    stat.median_frequency = median_frequency(values, histogram);
    stat.distinct = histogram.size();
    return stat;
}

uint32_t SampleStatBuilder::median_frequency(const std::vector<int32_t>& sorted,
                                             const std::map<int32_t, uint32_t>& histogram) {
    const size_t n = sorted.size();
    if (n == 0)
        return 0;
    const auto occurrences = [&](int32_t v) {
        const auto it = histogram.find(v);
        return it == histogram.end() ? 0u : it->second;
    };
    if (n % 2 == 1)
        return occurrences(sorted[n / 2]);
    // Sorted 1, 1, 2, 3 has middle values 1 and 2, seen 2 and 1 times, giving (2 + 1)/2 = 1.
    return uint32_t((uint64_t(occurrences(sorted[n / 2 - 1])) + occurrences(sorted[n / 2])) / 2);
}

}  // namespace qv::clustering
