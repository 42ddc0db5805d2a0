#pragma once
// The peer the model benchmarks hold matrix work against: the best of five sgemm runs on
// the model's thread pool, in FLOP/s, at a shape the benchmark names.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "model/tensor/weight_matrix.h"

namespace qv::model::bench {

inline double measureSgemmRate(std::int64_t m, std::int64_t n, std::int64_t k) {
    std::vector<float> a(static_cast<std::size_t>(m * k), 0.5f), b(static_cast<std::size_t>(n * k), 0.25f),
        c(static_cast<std::size_t>(m * n));
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        gemm(true, m, n, k, 1.0f, a.data(), k, b.data(), k, 0.0f, c.data(), n);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, 2.0 * double(m * n * k) / seconds);
    }
    return best;
}

}  // namespace qv::model::bench
