/*
 * Computes a range of rows of matrix-vector products for quantized, bf16 and f32 weights. Each
 * entry point picks, at call time, between an AVX2+FMA build and a portable scalar loop, going by
 * a flag read once at start-up. Quantized matrices go first to the wide 8-bit path when
 * wideQ8Available allows it. A quantized row is summed per group as scale times the dot with the
 * raw codes, plus offset times that group's sum of x, so callers fill `sums` with groupSums first.
 * Outputs start at y[0] for row r0, and vector v's results follow at y + v·(r1 − r0).
 */
#include "model/tensor/matvec_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/tensor/cpu_features.h"
#include "model/tensor/q8_kernels_avx512.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "model/tensor/avx2_sums.h"
// Marks only that the AVX2 code is compiled in; kUseAVX2 still decides at run time whether it is
// used.
#define QV_MODEL_HAS_AVX2_BUILD 1
#endif

namespace qv::model::kernels {
namespace {

// Vectors one pass of the weights serves at most: their accumulators fill the registers.
constexpr std::int64_t kMostVectorsAtOnce = 4;

// ---- portable builds ------------------------------------------------------------------

void quantizedRowsPortable(const QuantizedMatrix& m, const float* x, const float* sums, std::int64_t r0,
                           std::int64_t r1, float* y) {
    const auto* words = m.packed.data<std::uint32_t>();
    const float* scales = m.scales.data<float>();
    const float* offsets = m.biases.data<float>();
    // Codes per 32-bit word, stored low bits first: 4 bits give 8 codes a word and mask 0xf, 8
    // bits give 4 codes and mask 0xff.
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1u;
    // For example, a group of 64 columns at 4 bits spans 64 / 8 = 8 words.
    const std::int64_t groups = m.groupsPerRow(), wordsPerGroup = m.groupSize / perWord;
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::uint32_t* w = words + r * m.wordsPerRow();
        float total = 0;
        for (std::int64_t g = 0; g < groups; ++g) {
            float dot = 0;
            for (std::int64_t j = 0; j < wordsPerGroup; ++j) {
                const std::uint32_t word = w[g * wordsPerGroup + j];
                const float* xs = x + (g * wordsPerGroup + j) * perWord;
                // Code k of a word sits at bit m.bits·k, so at 4 bits the word 0x21 yields 1 for
                // column 0 and then 2 for column 1.
                for (int k = 0; k < perWord; ++k) dot += float((word >> (m.bits * k)) & mask) * xs[k];
            }
            // A weight dequantises to scale·q + offset, so the group's share is scale·Σq·x +
            // offset·Σx. The precomputed group sum keeps the offset out of the inner loop.
            total += scales[r * groups + g] * dot + offsets[r * groups + g] * sums[g];
        }
        // Outputs are indexed from r0, not from row 0.
        y[r - r0] = total;
    }
}

void bf16RowsPortable(const std::uint16_t* w, std::int64_t cols, const float* x, std::int64_t r0,
                      std::int64_t r1, float* y) {
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::uint16_t* row = w + r * cols;
        float dot = 0;
        for (std::int64_t c = 0; c < cols; ++c) dot += bf16ToFloat(row[c]) * x[c];
        y[r - r0] = dot;
    }
}

void f32RowsPortable(const float* w, std::int64_t cols, const float* x, std::int64_t r0, std::int64_t r1,
                     float* y) {
    for (std::int64_t r = r0; r < r1; ++r) {
        const float* row = w + r * cols;
        float dot = 0;
        for (std::int64_t c = 0; c < cols; ++c) dot += row[c] * x[c];
        y[r - r0] = dot;
    }
}

#ifdef QV_MODEL_HAS_AVX2_BUILD

// ---- AVX2 builds ----------------------------------------------------------------------

// Eight 8-bit values widened to floats.
[[gnu::target("avx2,fma")]] inline __m256 loadQ8(const std::uint8_t* p) {
    __m128i bytes;
    // _mm_move_epi64 keeps the 8 copied bytes and zeroes the upper half, which the memcpy leaves
    // unset.
    std::memcpy(&bytes, p, 8);
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_move_epi64(bytes)));
}

// The eight 4-bit values of one word, low nibble first, widened to floats.
[[gnu::target("avx2,fma")]] inline __m256 loadQ4(std::uint32_t word) {
    // Lane k shifts the word right by 4k, so after the mask, lane k holds nibble k.
    const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i nibbles =
        _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(int(word)), shifts), _mm256_set1_epi32(0xf));
    return _mm256_cvtepi32_ps(nibbles);
}

// Eight weights of a group, from column i on, widened to floats.
template <int Bits>
[[gnu::target("avx2,fma")]] inline __m256 loadWeights(const std::uint32_t* row, std::int64_t i) {
    // At 8 bits column i is byte i of the row. At 4 bits each word holds 8 columns, so i is a
    // multiple of 8 and row[i / 8] holds columns i to i + 7.
    if constexpr (Bits == 8)
        return loadQ8(reinterpret_cast<const std::uint8_t*>(row) + i);
    else
        return loadQ4(row[i / 8]);
}

// Rows r ..< r + Rows against Vectors vectors at once (consecutive, m.cols apart), each
// product with the arithmetic of a single row and a single vector: interleaving independent
// rows hides the latency of each row's chain of multiply-adds, every load of a vector serves
// all the rows, and every weight is widened once for all the vectors. y[v · yStride + k] gets
// row r + k against vector v.
template <int Bits, int Rows, int Vectors>
[[gnu::target("avx2,fma")]] inline void quantizedRowBlockAVX2(const QuantizedMatrix& m, const float* x,
                                                              const float* sums, std::int64_t r,
                                                              std::int64_t yStride, float* y) {
    // Rows ahead that each group's columns are prefetched from: the next block of four rows.
    constexpr int kPrefetchRows = 4;
    // The stride is in 32-bit words; scales and offsets hold one value per group, row after row.
    const std::int64_t groups = m.groupsPerRow(), groupSize = m.groupSize, stride = m.wordsPerRow();
    const std::uint32_t* w = m.packed.data<std::uint32_t>() + r * stride;
    const float* scales = m.scales.data<float>() + r * groups;
    const float* offsets = m.biases.data<float>() + r * groups;
    __m256 total[Rows][Vectors];
    float offsetShare[Rows][Vectors];
    _Pragma("GCC unroll 4")
    for (int k = 0; k < Rows; ++k)
        _Pragma("GCC unroll 4")
        for (int v = 0; v < Vectors; ++v) {
            total[k][v] = _mm256_setzero_ps();
            offsetShare[k][v] = 0;
        }
    // Each group gets fresh accumulators, because its dot must be multiplied by its own scale
    // before joining the row's total.
    for (std::int64_t g = 0; g < groups; ++g) {
        // Two accumulators a product halve the chain of dependent multiply-adds.
        __m256 a[Rows][Vectors], b[Rows][Vectors];
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k)
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) a[k][v] = b[k][v] = _mm256_setzero_ps();
        const std::int64_t first = g * groupSize;
        // The same columns of rows further on: interleaved rows are more streams than the
        // hardware prefetcher follows well.
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(w + (k + kPrefetchRows) * stride) + first * Bits / 8,
                         _MM_HINT_T0);
        std::int64_t i = 0;
        // Takes 16 columns a step, split over the two accumulators. The tail loop then steps by 8
        // only into a, so the group size is taken to be a multiple of 8.
        for (; i + 16 <= groupSize; i += 16) {
            __m256 xa[Vectors], xb[Vectors];
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) {
                // Vector v lies m.cols floats after vector v − 1.
                xa[v] = _mm256_loadu_ps(x + v * m.cols + first + i);
                xb[v] = _mm256_loadu_ps(x + v * m.cols + first + i + 8);
            }
            _Pragma("GCC unroll 4")
            for (int k = 0; k < Rows; ++k) {
                const __m256 wa = loadWeights<Bits>(w + k * stride, first + i),
                             wb = loadWeights<Bits>(w + k * stride, first + i + 8);
                _Pragma("GCC unroll 4")
                for (int v = 0; v < Vectors; ++v) {
                    a[k][v] = _mm256_fmadd_ps(wa, xa[v], a[k][v]);
                    b[k][v] = _mm256_fmadd_ps(wb, xb[v], b[k][v]);
                }
            }
        }
        for (; i < groupSize; i += 8) {
            __m256 xa[Vectors];
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) xa[v] = _mm256_loadu_ps(x + v * m.cols + first + i);
            _Pragma("GCC unroll 4")
            for (int k = 0; k < Rows; ++k) {
                const __m256 wa = loadWeights<Bits>(w + k * stride, first + i);
                _Pragma("GCC unroll 4")
                for (int v = 0; v < Vectors; ++v) a[k][v] = _mm256_fmadd_ps(wa, xa[v], a[k][v]);
            }
        }
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k)
            _Pragma("GCC unroll 4")
            for (int v = 0; v < Vectors; ++v) {
                // The scale multiplies the whole group's dot in one fused step, matching the
                // portable loop's scale·dot.
                total[k][v] = _mm256_fmadd_ps(_mm256_set1_ps(scales[k * groups + g]),
                                              _mm256_add_ps(a[k][v], b[k][v]), total[k][v]);
                // One fused multiply-add, as a single row's loop compiles to, whatever the
                // vectoriser makes of the rows side by side.
                offsetShare[k][v] = std::fma(offsets[k * groups + g], sums[v * groups + g], offsetShare[k][v]);
            }
    }
    _Pragma("GCC unroll 4")
    for (int k = 0; k < Rows; ++k)
        _Pragma("GCC unroll 4")
        for (int v = 0; v < Vectors; ++v) y[v * yStride + k] = horizontalSum(total[k][v]) + offsetShare[k][v];
}

// Rows r0 ..< r1 against Vectors vectors, Rows at a time, then one at a time.
template <int Bits, int Rows, int Vectors>
[[gnu::target("avx2,fma")]] void quantizedRowRangeAVX2(const QuantizedMatrix& m, const float* x, const float* sums,
                                                       std::int64_t r0, std::int64_t r1, float* y) {
    std::int64_t r = r0;
    // yStride is r1 − r0, so each vector's results form one contiguous run. For example, with r0 =
    // 8 and r1 = 14, a block starting at row 12 writes y[4], y[5] and y[10], y[11].
    for (; r + Rows <= r1; r += Rows) quantizedRowBlockAVX2<Bits, Rows, Vectors>(m, x, sums, r, r1 - r0, y + (r - r0));
    // Leftover rows fewer than Rows go one at a time with the same vector count.
    for (; r < r1; ++r) quantizedRowBlockAVX2<Bits, 1, Vectors>(m, x, sums, r, r1 - r0, y + (r - r0));
}

// As many rows at a time as the registers hold the accumulators of.
template <int Bits>
[[gnu::target("avx2,fma")]] void quantizedRowsOfVectorsAVX2(const QuantizedMatrix& m, const float* x,
                                                            std::int64_t vectors, const float* sums,
                                                            std::int64_t r0, std::int64_t r1, float* y) {
    const std::int64_t groups = m.groupsPerRow();
    // Vectors go in passes of at most four; six vectors, for instance, run as a pass of 4 and then
    // a pass of 2.
    for (std::int64_t v0 = 0; v0 < vectors; v0 += kMostVectorsAtOnce) {
        const std::int64_t n = std::min(kMostVectorsAtOnce, vectors - v0);
        // Each pass moves x and sums by its first vector, and y by that many runs of r1 − r0
        // outputs.
        const float *xs = x + v0 * m.cols, *ss = sums + v0 * groups;
        float* ys = y + v0 * (r1 - r0);
        // Rows × Vectors stays at 4 or below (4×1, 2×2, 1×3, 1×4), since each pair needs three
        // registers (a, b and total). A single vector therefore gets four interleaved rows.
        if (n == 1)
            quantizedRowRangeAVX2<Bits, 4, 1>(m, xs, ss, r0, r1, ys);
        else if (n == 2)
            quantizedRowRangeAVX2<Bits, 2, 2>(m, xs, ss, r0, r1, ys);
        else if (n == 3)
            quantizedRowRangeAVX2<Bits, 1, 3>(m, xs, ss, r0, r1, ys);
        else
            quantizedRowRangeAVX2<Bits, 1, 4>(m, xs, ss, r0, r1, ys);
    }
}

[[gnu::target("avx2,fma")]] void bf16RowsAVX2(const std::uint16_t* w, std::int64_t cols, const float* x,
                                              std::int64_t r0, std::int64_t r1, float* y) {
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::uint16_t* row = w + r * cols;
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
        std::int64_t c = 0;
        for (; c + 16 <= cols; c += 16) {
            const __m256i lo =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c)));
            const __m256i hi =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c + 8)));
            // Shifting each 16-bit value into the top half of a 32-bit lane widens it to float
            // exactly, as bf16ToFloat does.
            a = _mm256_fmadd_ps(_mm256_castsi256_ps(_mm256_slli_epi32(lo, 16)), _mm256_loadu_ps(x + c), a);
            b = _mm256_fmadd_ps(_mm256_castsi256_ps(_mm256_slli_epi32(hi, 16)), _mm256_loadu_ps(x + c + 8),
                                b);
        }
        float dot = horizontalSum(_mm256_add_ps(a, b));
        // Columns left over past the last multiple of 16 are added one at a time after the vector
        // sum.
        for (; c < cols; ++c) dot += bf16ToFloat(row[c]) * x[c];
        y[r - r0] = dot;
    }
}

[[gnu::target("avx2,fma")]] void f32RowsAVX2(const float* w, std::int64_t cols, const float* x,
                                             std::int64_t r0, std::int64_t r1, float* y) {
    for (std::int64_t r = r0; r < r1; ++r) {
        const float* row = w + r * cols;
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
        std::int64_t c = 0;
        for (; c + 16 <= cols; c += 16) {
            a = _mm256_fmadd_ps(_mm256_loadu_ps(row + c), _mm256_loadu_ps(x + c), a);
            b = _mm256_fmadd_ps(_mm256_loadu_ps(row + c + 8), _mm256_loadu_ps(x + c + 8), b);
        }
        float dot = horizontalSum(_mm256_add_ps(a, b));
        for (; c < cols; ++c) dot += row[c] * x[c];
        y[r - r0] = dot;
    }
}

#endif

// Read once during static initialisation; every dispatch below branches on this constant.
const bool kUseAVX2 = cpu::hasAVX2();

}  // namespace

bool usingAVX2() {
    return kUseAVX2;
}

void groupSums(const float* x, std::int64_t cols, int groupSize, float* sums) {
    // Yields cols / groupSize sums, and any trailing partial group is dropped; for example, 128
    // columns in groups of 64 give two sums.
    for (std::int64_t g = 0; g < cols / groupSize; ++g) {
        float s = 0;
        for (int i = 0; i < groupSize; ++i) s += x[g * groupSize + i];
        sums[g] = s;
    }
}

void quantizedRows(const QuantizedMatrix& m, const float* x, const float* sums, std::int64_t r0,
                   std::int64_t r1, float* y) {
    // A single vector goes through the multi-vector path, so it gets the same dispatch and the
    // same arithmetic.
    quantizedRowsOfVectors(m, x, 1, sums, r0, r1, y);
}

void quantizedRowsOfVectors(const QuantizedMatrix& m, const float* x, std::int64_t vectors, const float* sums,
                            std::int64_t r0, std::int64_t r1, float* y) {
    if (wideQ8Available(m))
        return wideQ8RowsOfVectors(m, x, vectors, sums, r0, r1, y);
#ifdef QV_MODEL_HAS_AVX2_BUILD
    // Only 8-bit and 4-bit codes have AVX2 builds; any other width falls through to the portable
    // loop.
    if (kUseAVX2) {
        if (m.bits == 8)
            return quantizedRowsOfVectorsAVX2<8>(m, x, vectors, sums, r0, r1, y);
        if (m.bits == 4)
            return quantizedRowsOfVectorsAVX2<4>(m, x, vectors, sums, r0, r1, y);
    }
#endif
    // The portable loop takes each vector in turn, with the same layout of x, sums and y as the
    // AVX2 passes.
    for (std::int64_t v = 0; v < vectors; ++v)
        quantizedRowsPortable(m, x + v * m.cols, sums + v * m.groupsPerRow(), r0, r1, y + v * (r1 - r0));
}

void bf16Rows(const std::uint16_t* w, std::int64_t cols, const float* x, std::int64_t r0, std::int64_t r1,
              float* y) {
#ifdef QV_MODEL_HAS_AVX2_BUILD
    // Without AVX2 at run time, or in builds that lack it, the scalar loop computes the same sums
    // in a different order.
    if (kUseAVX2)
        return bf16RowsAVX2(w, cols, x, r0, r1, y);
#endif
    bf16RowsPortable(w, cols, x, r0, r1, y);
}

void f32Rows(const float* w, std::int64_t cols, const float* x, std::int64_t r0, std::int64_t r1, float* y) {
#ifdef QV_MODEL_HAS_AVX2_BUILD
    if (kUseAVX2)
        return f32RowsAVX2(w, cols, x, r0, r1, y);
#endif
    f32RowsPortable(w, cols, x, r0, r1, y);
}

}  // namespace qv::model::kernels
