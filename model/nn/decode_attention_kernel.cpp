/*
 * Implements the decoding-row attention products. keyScores scores up to three query rows at a
 * time against every key, and weightedValues adds weight-scaled value rows into up to three
 * outputs at a time. On x86-64 with GCC-compatible compilers, both use templated FMA kernels that
 * keep per-row accumulators in registers, but only when the CPU reports AVX2 and dim is a multiple
 * of 8. Otherwise scalar loops compute the same products. Rows go in groups of kRowsAtOnce, so
 * each key or value row that is loaded serves every row in the group.
 */
#include "model/nn/decode_attention_kernel.h"

#include <algorithm>

#include "model/tensor/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "model/tensor/avx2_sums.h"
// Marks that the AVX2 kernels were compiled; kUseAVX2 still decides at run time whether they are
// used.
#define QV_DECODE_ATTENTION_AVX2 1
#endif

namespace qv::model::kernels {
namespace {

// Rows worked on at once: their accumulators and one load of each key or value fill the
// registers.
constexpr std::int64_t kRowsAtOnce = 3;
// Value rows summed per block: 32 KB of a head's values stays in the first-level cache while
// every slice of the output columns goes over it.
constexpr std::int64_t kValueBlock = 64;

#ifdef QV_DECODE_ATTENTION_AVX2

// Keys j ..< j + Keys against Rows queries: one accumulator per key and row, eight columns at
// a time in column order, whatever the block.
template <int Keys, int Rows>
[[gnu::target("avx2,fma")]] inline void scoreBlock(const float* keys, std::int64_t keyStride, std::int64_t dim,
                                                   const float* queries, std::int64_t queryStride, float scale,
                                                   float* scores, std::int64_t scoreStride) {
    // Keys×Rows accumulators: with three keys and three rows that is nine registers, plus three
    // query loads and one key load.
    __m256 acc[Keys][Rows];
    _Pragma("GCC unroll 8")
    for (int k = 0; k < Keys; ++k)
        _Pragma("GCC unroll 8")
        for (int b = 0; b < Rows; ++b) acc[k][b] = _mm256_setzero_ps();
    // Steps eight floats at a time with no tail, so dim must be a multiple of 8, which keyScores
    // checks before calling.
    for (std::int64_t c = 0; c < dim; c += 8) {
        __m256 q[Rows];
        _Pragma("GCC unroll 8")
        for (int b = 0; b < Rows; ++b) q[b] = _mm256_loadu_ps(queries + b * queryStride + c);
        _Pragma("GCC unroll 8")
        for (int k = 0; k < Keys; ++k) {
            const __m256 key = _mm256_loadu_ps(keys + k * keyStride + c);
            _Pragma("GCC unroll 8")
            for (int b = 0; b < Rows; ++b) acc[k][b] = _mm256_fmadd_ps(key, q[b], acc[k][b]);
        }
    }
    // Each accumulator is reduced across its eight lanes and scaled once, giving score j+k of row
    // b.
    _Pragma("GCC unroll 8")
    for (int k = 0; k < Keys; ++k)
        _Pragma("GCC unroll 8")
        for (int b = 0; b < Rows; ++b) scores[b * scoreStride + k] = horizontalSum(acc[k][b]) * scale;
}

template <int Rows>
[[gnu::target("avx2,fma")]] void scoreRows(const float* keys, std::int64_t keyStride, std::int64_t count,
                                           std::int64_t dim, const float* queries, std::int64_t queryStride,
                                           float scale, float* scores, std::int64_t scoreStride) {
    // Three rows take three keys per block to fit the registers, and one or two rows take four.
    // Leftover keys go one at a time: 10 keys with 3 rows run three blocks, then one single key.
    constexpr int kKeys = Rows == 3 ? 3 : 4;
    std::int64_t j = 0;
    for (; j + kKeys <= count; j += kKeys)
        scoreBlock<kKeys, Rows>(keys + j * keyStride, keyStride, dim, queries, queryStride, scale, scores + j,
                                scoreStride);
    for (; j < count; ++j)
        scoreBlock<1, Rows>(keys + j * keyStride, keyStride, dim, queries, queryStride, scale, scores + j,
                            scoreStride);
}

// Rows outputs over value rows j0 ..< j1, Chunks × 8 columns from column c, each lane a sum in
// value order carried through out between blocks.
template <int Rows, int Chunks>
[[gnu::target("avx2,fma")]] inline void valueSlice(const float* values, std::int64_t valueStride, std::int64_t j0,
                                                   std::int64_t j1, std::int64_t c, const float* weights,
                                                   std::int64_t weightStride, float* out, std::int64_t outStride) {
    // Accumulators start from out, so sums carry across value blocks and onto whatever out already
    // held: zeros, or an earlier run's result when accumulating.
    __m256 acc[Rows][Chunks];
    _Pragma("GCC unroll 8")
    for (int b = 0; b < Rows; ++b)
        _Pragma("GCC unroll 8")
        for (int h = 0; h < Chunks; ++h) acc[b][h] = _mm256_loadu_ps(out + b * outStride + c + 8 * h);
    for (std::int64_t j = j0; j < j1; ++j) {
        __m256 v[Chunks];
        _Pragma("GCC unroll 8")
        for (int h = 0; h < Chunks; ++h) v[h] = _mm256_loadu_ps(values + j * valueStride + c + 8 * h);
        _Pragma("GCC unroll 8")
        for (int b = 0; b < Rows; ++b) {
            // The weight of value row j for output row b is broadcast to all eight lanes.
            const __m256 w = _mm256_broadcast_ss(weights + b * weightStride + j);
            _Pragma("GCC unroll 8")
            for (int h = 0; h < Chunks; ++h) acc[b][h] = _mm256_fmadd_ps(w, v[h], acc[b][h]);
        }
    }
    _Pragma("GCC unroll 8")
    for (int b = 0; b < Rows; ++b)
        _Pragma("GCC unroll 8")
        for (int h = 0; h < Chunks; ++h) _mm256_storeu_ps(out + b * outStride + c + 8 * h, acc[b][h]);
}

template <int Rows>
[[gnu::target("avx2,fma")]] void valueRows(const float* values, std::int64_t valueStride, std::int64_t count,
                                           std::int64_t dim, const float* weights, std::int64_t weightStride,
                                           float* out, std::int64_t outStride) {
    // Three rows take two chunks (16 columns) and fewer rows take four (32 columns). With dim 72
    // and one row, that is two 32-column slices, then one 8-column slice.
    constexpr int kChunks = Rows == 3 ? 2 : 4;
    // Values go in blocks of kValueBlock rows, so each block stays cached while every column slice
    // passes over it; each lane still adds in ascending j.
    for (std::int64_t j0 = 0; j0 < count; j0 += kValueBlock) {
        const std::int64_t j1 = std::min(count, j0 + kValueBlock);
        std::int64_t c = 0;
        for (; c + 8 * kChunks <= dim; c += 8 * kChunks)
            valueSlice<Rows, kChunks>(values, valueStride, j0, j1, c, weights, weightStride, out, outStride);
        for (; c < dim; c += 8)
            valueSlice<Rows, 1>(values, valueStride, j0, j1, c, weights, weightStride, out, outStride);
    }
}

#endif

// Checked once during static initialisation and read by both entry points.
const bool kUseAVX2 = cpu::hasAVX2();

}  // namespace

void keyScores(const float* keys, std::int64_t keyStride, std::int64_t count, std::int64_t dim,
               const float* queries, std::int64_t queryStride, std::int64_t rows, float scale, float* scores,
               std::int64_t scoreStride) {
    // Rows go in groups of at most three, and the group size picks the kernel: seven rows run as
    // 3, 3 and 1.
    for (std::int64_t b0 = 0; b0 < rows; b0 += kRowsAtOnce) {
        const std::int64_t n = std::min(kRowsAtOnce, rows - b0);
        const float* q = queries + b0 * queryStride;
        float* s = scores + b0 * scoreStride;
#ifdef QV_DECODE_ATTENTION_AVX2
        // Uses the scalar loops when AVX2 is absent or dim is not a multiple of eight.
        if (kUseAVX2 && dim % 8 == 0) {
            if (n == 1)
                scoreRows<1>(keys, keyStride, count, dim, q, queryStride, scale, s, scoreStride);
            else if (n == 2)
                scoreRows<2>(keys, keyStride, count, dim, q, queryStride, scale, s, scoreStride);
            else
                scoreRows<3>(keys, keyStride, count, dim, q, queryStride, scale, s, scoreStride);
            continue;
        }
#endif
        for (std::int64_t b = 0; b < n; ++b)
            for (std::int64_t j = 0; j < count; ++j) {
                float dot = 0;
                for (std::int64_t c = 0; c < dim; ++c) dot += keys[j * keyStride + c] * q[b * queryStride + c];
                s[b * scoreStride + j] = dot * scale;
            }
    }
}

void weightedValues(const float* values, std::int64_t valueStride, std::int64_t count, std::int64_t dim,
                    const float* weights, std::int64_t weightStride, std::int64_t rows, bool accumulate, float* out,
                    std::int64_t outStride) {
    // Without accumulate, every output row is zeroed first, because both paths add into out.
    if (!accumulate)
        for (std::int64_t b = 0; b < rows; ++b) std::fill_n(out + b * outStride, dim, 0.0f);
    for (std::int64_t b0 = 0; b0 < rows; b0 += kRowsAtOnce) {
        const std::int64_t n = std::min(kRowsAtOnce, rows - b0);
        const float* w = weights + b0 * weightStride;
        float* o = out + b0 * outStride;
#ifdef QV_DECODE_ATTENTION_AVX2
        if (kUseAVX2 && dim % 8 == 0) {
            if (n == 1)
                valueRows<1>(values, valueStride, count, dim, w, weightStride, o, outStride);
            else if (n == 2)
                valueRows<2>(values, valueStride, count, dim, w, weightStride, o, outStride);
            else
                valueRows<3>(values, valueStride, count, dim, w, weightStride, o, outStride);
            continue;
        }
#endif
        for (std::int64_t b = 0; b < n; ++b)
            for (std::int64_t j = 0; j < count; ++j)
                for (std::int64_t c = 0; c < dim; ++c) o[b * outStride + c] += w[b * weightStride + j] * values[j * valueStride + c];
    }
}

}  // namespace qv::model::kernels
