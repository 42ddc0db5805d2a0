/*
 * Computes 8-bit quantised matrix-vector products for several vectors per pass over the weights,
 * in 512-bit registers. wideQ8RowsOfVectors checks wideQ8Available, cuts the vectors into chunks
 * of at most four, and picks a rowRange instantiation by chunk size. rowRange walks the rows in
 * blocks, and rowBlock does the arithmetic for one block. The vector code is built only under
 * x86-64 with a GCC-compatible compiler, through per-function target attributes. Whether the
 * machine runs it is decided once, at static initialisation.
 */
#include "model/tensor/q8_kernels_avx512.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/tensor/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_MODEL_HAS_AVX512_BUILD 1
#endif

namespace qv::model::kernels {
namespace {

// Vectors one pass of the weights serves at most.
constexpr std::int64_t kVectorsAtOnce = 4;
constexpr std::int64_t kLanes = 16;

#ifdef QV_MODEL_HAS_AVX512_BUILD

#define QV_AVX512_TARGET gnu::target("avx512f,avx512vl,avx2,fma")

// Sixteen 8-bit weights widened to floats.
[[QV_AVX512_TARGET]] inline __m512 loadQ8Wide(const std::uint8_t* p) {
    // With 8 bits, four columns per word, low bits first, so on little-endian x86 byte c of a row
    // is column c. Sixteen bytes are zero-extended to 32-bit integers and then converted to
    // floats.
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// Rows r ..< r + Rows against Vectors vectors (m.cols apart), each product with the arithmetic
// of a single row and vector: two accumulators per group, 16 columns each in turn, the
// group's scale and offset share, the lanes summed at the end. y[v · yStride + k] gets row
// r + k against vector v.
template <int Rows, int Vectors>
[[QV_AVX512_TARGET, gnu::always_inline]] inline void rowBlock(const QuantizedMatrix& m, const float* x,
                                                              const float* sums, std::int64_t r, std::int64_t yStride,
                                                              float* y) {
    constexpr int kPrefetchRows = 4;
    const std::int64_t groups = m.groupsPerRow(), groupSize = m.groupSize, rowBytes = m.wordsPerRow() * 4;
    // For 8 bits rowBytes equals cols, and row r + k starts k·rowBytes bytes further on.
    const auto* w = reinterpret_cast<const std::uint8_t*>(m.packed.data<std::uint32_t>()) + r * rowBytes;
    const float* scales = m.scales.data<float>() + r * groups;
    const float* offsets = m.biases.data<float>() + r * groups;
    __m512 total[Rows][Vectors];
    float offsetShare[Rows][Vectors];
    _Pragma("GCC unroll 4")
    for (int k = 0; k < Rows; ++k)
        _Pragma("GCC unroll 4")
        for (int v = 0; v < Vectors; ++v) {
            total[k][v] = _mm512_setzero_ps();
            offsetShare[k][v] = 0;
        }
    for (std::int64_t g = 0; g < groups; ++g) {
        __m512 a[Rows][Vectors], b[Rows][Vectors];
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k)
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) a[k][v] = b[k][v] = _mm512_setzero_ps();
        const std::int64_t first = g * groupSize;
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(w + (k + kPrefetchRows) * rowBytes + first), _MM_HINT_T0);
        std::int64_t i = 0;
        // Columns alternate between accumulators a and b in 16-column steps. A 64-column group
        // takes two passes here, at i = 0 and i = 32, and a 48-column group takes one pass and
        // then the single step below.
        for (; i + 2 * kLanes <= groupSize; i += 2 * kLanes) {
            __m512 xa[Vectors], xb[Vectors];
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) {
                xa[v] = _mm512_loadu_ps(x + v * m.cols + first + i);
                xb[v] = _mm512_loadu_ps(x + v * m.cols + first + i + kLanes);
            }
            _Pragma("GCC unroll 4")
            for (int k = 0; k < Rows; ++k) {
                const __m512 wa = loadQ8Wide(w + k * rowBytes + first + i),
                             wb = loadQ8Wide(w + k * rowBytes + first + i + kLanes);
                _Pragma("GCC unroll 4")
                for (int v = 0; v < Vectors; ++v) {
                    a[k][v] = _mm512_fmadd_ps(wa, xa[v], a[k][v]);
                    b[k][v] = _mm512_fmadd_ps(wb, xb[v], b[k][v]);
                }
            }
        }
        // wideQ8Available requires a group size that is a multiple of 16, so this runs at most
        // once and ends exactly at the group's end.
        for (; i < groupSize; i += kLanes) {
            __m512 xa[Vectors];
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) xa[v] = _mm512_loadu_ps(x + v * m.cols + first + i);
            _Pragma("GCC unroll 4")
            for (int k = 0; k < Rows; ++k) {
                const __m512 wa = loadQ8Wide(w + k * rowBytes + first + i);
                _Pragma("GCC unroll 4")
                for (int v = 0; v < Vectors; ++v) a[k][v] = _mm512_fmadd_ps(wa, xa[v], a[k][v]);
            }
        }
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k)
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) {
                // The scale multiplies the whole group's a + b once, rather than every weight.
                total[k][v] = _mm512_fmadd_ps(_mm512_set1_ps(scales[k * groups + g]),
                                              _mm512_add_ps(a[k][v], b[k][v]), total[k][v]);
                // Σ(scale·q + offset)·x = scale·Σq·x + offset·Σx, and sums holds each group's Σx
                // for each vector, so the offset part costs one multiply-add per group.
                offsetShare[k][v] = std::fma(offsets[k * groups + g], sums[v * groups + g], offsetShare[k][v]);
            }
    }
    _Pragma("GCC unroll 4")
    for (int k = 0; k < Rows; ++k)
        _Pragma("GCC unroll 4")
        for (int v = 0; v < Vectors; ++v)
            y[v * yStride + k] = _mm512_reduce_add_ps(total[k][v]) + offsetShare[k][v];
}

// Rows r0 ..< r1, Rows at a time, then one at a time.
template <int Rows, int Vectors>
[[QV_AVX512_TARGET]] void rowRange(const QuantizedMatrix& m, const float* x, const float* sums, std::int64_t r0,
                                   std::int64_t r1, float* y) {
    std::int64_t r = r0;
    // The stride r1 − r0 keeps each vector's outputs in a separate run, and y + (r − r0) puts row
    // r at its own index within that run.
    for (; r + Rows <= r1; r += Rows) rowBlock<Rows, Vectors>(m, x, sums, r, r1 - r0, y + (r - r0));
    for (; r < r1; ++r) rowBlock<1, Vectors>(m, x, sums, r, r1 - r0, y + (r - r0));
}

#endif

const bool kHaveAVX512 = cpu::hasAVX512();

}  // namespace

bool wideQ8Available(const QuantizedMatrix& m) {
    // The AVX-512 kernel is used only for 8-bit matrices whose groups are whole 16-column steps.
    return kHaveAVX512 && m.bits == 8 && m.groupSize % kLanes == 0;
}

void wideQ8RowsOfVectors(const QuantizedMatrix& m, const float* x, std::int64_t vectors, const float* sums,
                         std::int64_t r0, std::int64_t r1, float* y) {
    if (!wideQ8Available(m))
        throw std::logic_error("The AVX-512 8-bit kernels do not take this matrix on this machine");
#ifdef QV_MODEL_HAS_AVX512_BUILD
    const std::int64_t groups = m.groupsPerRow();
    // For example, 6 vectors make two chunks: v0 = 0 with n = 4, then v0 = 4 with n = 2.
    for (std::int64_t v0 = 0; v0 < vectors; v0 += kVectorsAtOnce) {
        const std::int64_t n = std::min(kVectorsAtOnce, vectors - v0);
        const float *xs = x + v0 * m.cols, *ss = sums + v0 * groups;
        // x, sums and y are advanced by v0 vectors, stepping cols, groups and r1 − r0 floats per
        // vector.
        float* ys = y + v0 * (r1 - r0);
        // As many rows at a time as the 32 registers hold the accumulators of.
        if (n == 1)
            rowRange<4, 1>(m, xs, ss, r0, r1, ys);
        else if (n == 2)
            rowRange<2, 2>(m, xs, ss, r0, r1, ys);
        else if (n == 3)
            rowRange<2, 3>(m, xs, ss, r0, r1, ys);
        else
            rowRange<1, 4>(m, xs, ss, r0, r1, ys);
    }
#endif
}

}  // namespace qv::model::kernels
