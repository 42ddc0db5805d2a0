/*
 * Test helpers: seeded random inputs built through Tensor::fromFloats, and plain double-precision
 * loops for products and softmax that optimized results are compared against with
 * maxRelativeError.
 */
#pragma once
// Plain double-precision reference code and random fixtures for the model's tests.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/tensor/tensor.h"

namespace qv::model::testing {

// mt19937 with a fixed seed repeats its sequence, so a test's inputs are the same on every run
// with the same standard library.
inline std::vector<float> randomValues(std::size_t n, std::uint32_t seed, float spread = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-spread, spread);
    std::vector<float> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

inline Tensor randomTensor(Shape shape, std::uint32_t seed, float spread = 1.0f) {
    const auto n = std::size_t(shapeElements(shape));
    return Tensor::fromFloats(std::move(shape), randomValues(n, seed, spread));
}

inline std::vector<double> widen(const float* v, std::size_t n) {
    return std::vector<double>(v, v + n);
}

// C[m, n] = A[m, k]·B[n, k]ᵀ.
inline std::vector<double> productTransposed(const std::vector<double>& a, const std::vector<double>& b,
                                             std::int64_t m, std::int64_t n, std::int64_t k) {
    // Both operands are row-major with rows of length k, so row j of B serves as column j of Bᵀ.
    std::vector<double> c(std::size_t(m * n), 0.0);
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t j = 0; j < n; ++j) {
            double s = 0;
            for (std::int64_t t = 0; t < k; ++t) s += a[std::size_t(i * k + t)] * b[std::size_t(j * k + t)];
            c[std::size_t(i * n + j)] = s;
        }
    return c;
}

inline void softmaxRows(std::vector<double>& x, std::int64_t rows, std::int64_t width) {
    for (std::int64_t r = 0; r < rows; ++r) {
        // Subtracting the row maximum keeps exp from overflowing: a row [1000, 1000] becomes
        // exp(0) twice, each 0.5 after dividing.
        double top = -INFINITY, sum = 0;
        for (std::int64_t i = 0; i < width; ++i) top = std::max(top, x[std::size_t(r * width + i)]);
        for (std::int64_t i = 0; i < width; ++i)
            sum += (x[std::size_t(r * width + i)] = std::exp(x[std::size_t(r * width + i)] - top));
        for (std::int64_t i = 0; i < width; ++i) x[std::size_t(r * width + i)] /= sum;
    }
}

// Largest |a − b| relative to the largest |b| (at least 1).
template <class A, class B>
double maxRelativeError(const A& a, const B& b) {
    // scale starts at 1, so references near zero are judged by absolute error; a largest |b| of 4
    // and a worst difference of 0.02 give 0.005. Only b.size() elements are compared, so a must be
    // at least as long.
    double worst = 0, scale = 1;
    for (std::size_t i = 0; i < b.size(); ++i) scale = std::max(scale, std::fabs(double(b[i])));
    for (std::size_t i = 0; i < b.size(); ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
    return worst / scale;
}

// Reads the storage as float, so the values are meaningful only for F32 tensors.
inline std::vector<float> values(const Tensor& t) {
    return std::vector<float>(t.data<float>(), t.data<float>() + t.numel());
}

}  // namespace qv::model::testing
