#pragma once
// A figure repeated in one run, reported as its median with the smallest and largest value as
// its spread, so that one noisy repetition neither passes nor fails a goal.

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qv::bench {

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Sets the counters `name` (the median), `name_min` and `name_max`.
inline void reportSpread(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
    if (values.empty())
        return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    state.counters[name] = median(values);
    state.counters[name + "_min"] = *low;
    state.counters[name + "_max"] = *high;
}

}  // namespace qv::bench
