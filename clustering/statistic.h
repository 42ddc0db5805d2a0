#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace qv::clustering {

struct SampleStat {
    double mean = 0;
    double deviation = 0;  // sample standard deviation
    uint32_t count = 0;
    int32_t mode = 0;    // the smallest of the most frequent values
    int32_t median = 0;  // the integer mean of the two middle values for an even count
    uint32_t median_frequency = 0;
    size_t distinct = 0;

    friend bool operator==(const SampleStat&, const SampleStat&) = default;
};

// Accumulates integer samples.
struct SampleStatBuilder {
    std::vector<int32_t> values;
    std::map<int32_t, uint32_t> histogram;
    int64_t sum_of_squares = 0;
    int32_t sum = 0;
    uint32_t count = 0;

    void add(int32_t value);
    // Sorts `values` in place.
    SampleStat build();
    static uint32_t median_frequency(const std::vector<int32_t>& sorted,
                                     const std::map<int32_t, uint32_t>& histogram);
};

}  // namespace qv::clustering
