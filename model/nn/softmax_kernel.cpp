/*
 * Computes e^x by writing x = n·ln 2 + r, with an integer n and a small r. It approximates e^r
 * with a polynomial and multiplies by 2^n, which it builds directly in the float's exponent bits.
 * The portable and AVX2 paths perform the same fused multiply-adds in the same order, so an
 * element gets the same bits on either path. maximum and exponentiateShifted choose the AVX2 code
 * at run time through usingAVX2() when the build contains it. Both vector routines pass a row's
 * last n mod 8 elements to the portable code.
 */
#include "model/nn/softmax_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/tensor/matvec_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// This is set only for x86-64 builds with a GCC-compatible compiler. The AVX2 functions carry
// target attributes, so the rest of the file is compiled without AVX2.
#define QV_MODEL_HAS_AVX2_BUILD 1
#endif

namespace qv::model::kernels {
namespace {

// Below this e^x is no longer a normal float; softmax weights that small vanish beside
// the row's maximum, whose weight is 1.
constexpr float kLowestInput = -87.33f;
// log2(e), which turns x into a count of powers of two.
constexpr float kLog2E = 1.44269504088896341f;
// ln 2 in two parts, the first with few enough bits that n·part is exact for |n| < 2^9.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;
// Adding 1.5·2^23 rounds a float of magnitude below 2^22 to an integer held in the low
// bits of the sum's representation.
constexpr float kRoundingMagic = 12582912.0f;
constexpr std::int32_t kMagicBits = 0x4B400000;
// A minimax polynomial for e^r on |r| ≤ ln 2 / 2: e^r ≈ 1 + r + r²·P(r).
constexpr float kP[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                        4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};

std::int32_t bitsOf(float f) {
    std::int32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float floatOf(std::int32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

float expPortable(float x) {
    if (x < kLowestInput)
        return 0.0f;
    // One fused rounding leaves round(x·log2 e) as an integer in the low bits of t, and
    // subtracting the constant again gives n exactly. For example, x = −1 gives n = −1 and r = −1
    // + ln 2 ≈ −0.3069.
    const float t = std::fma(x, kLog2E, kRoundingMagic);
    const float n = t - kRoundingMagic;
    // r = x − n·ln 2 is taken in two steps, and the first step, with the high part, is exact, so
    // the reduction loses little of x.
    float r = std::fma(n, -kLn2High, x);
    r = std::fma(n, -kLn2Low, r);
    float p = kP[0];
    // Horner's scheme, each step one fused multiply-add, evaluates P at r.
    for (int i = 1; i < 6; ++i) p = std::fma(p, r, kP[i]);
    // e^r ≈ 1 + r + r²·P(r). For r ≈ −0.3069 this is about 0.7358, and multiplying by 2^−1 gives
    // about 0.3679, which is e^−1.
    const float e = std::fma(p, r * r, r) + 1.0f;
    // The bits of t minus kMagicBits give n, and adding 127 and shifting into the exponent field
    // makes the float 2^n. At the lowest accepted input, about −87.33, n is −126, which gives the
    // smallest normal exponent.
    return e * floatOf((bitsOf(t) - kMagicBits + 127) << 23);
}

float exponentiatePortable(float* v, std::int64_t n, float shift) {
    float sum = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // The shift is subtracted per element, the same way as in the AVX2 loop, so a tail element
        // and a body element see the same input.
        v[i] = expPortable(v[i] - shift);
        sum += v[i];
    }
    return sum;
}

float maximumPortable(const float* v, std::int64_t n) {
    float top = v[0];
    for (std::int64_t i = 1; i < n; ++i) top = v[i] > top ? v[i] : top;
    return top;
}

#ifdef QV_MODEL_HAS_AVX2_BUILD

[[gnu::target("avx2,fma")]] float maximumAVX2(const float* v, std::int64_t n) {
    // Fewer than 8 values cannot fill one vector.
    if (n < 8)
        return maximumPortable(v, n);
    __m256 lanes = _mm256_loadu_ps(v);
    std::int64_t i = 8;
    // The first 8 values are the starting lanes. The loop takes every further full group of 8, and
    // any remaining values go through the portable loop.
    for (; i + 8 <= n; i += 8) lanes = _mm256_max_ps(lanes, _mm256_loadu_ps(v + i));
    float part[8];
    _mm256_storeu_ps(part, lanes);
    float top = maximumPortable(part, 8);
    return i < n ? std::max(top, maximumPortable(v + i, n - i)) : top;
}

[[gnu::target("avx2,fma")]] inline __m256 expAVX2(__m256 x) {
    const __m256 magic = _mm256_set1_ps(kRoundingMagic);
    const __m256 t = _mm256_fmadd_ps(x, _mm256_set1_ps(kLog2E), magic);
    const __m256 n = _mm256_sub_ps(t, magic);
    __m256 r = _mm256_fmadd_ps(n, _mm256_set1_ps(-kLn2High), x);
    r = _mm256_fmadd_ps(n, _mm256_set1_ps(-kLn2Low), r);
    __m256 p = _mm256_set1_ps(kP[0]);
    for (int i = 1; i < 6; ++i) p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kP[i]));
    const __m256 e = _mm256_add_ps(_mm256_fmadd_ps(p, _mm256_mul_ps(r, r), r), _mm256_set1_ps(1.0f));
    const __m256i exponent = _mm256_slli_epi32(
        _mm256_add_epi32(_mm256_sub_epi32(_mm256_castps_si256(t), _mm256_set1_epi32(kMagicBits)),
                         _mm256_set1_epi32(127)),
        23);
    const __m256 result = _mm256_mul_ps(e, _mm256_castsi256_ps(exponent));
    // The portable code returns early here, but the vector code clears to 0 each lane whose input
    // is below kLowestInput, minus infinity included. The ordered compare is false for NaN, so a
    // NaN lane keeps the NaN it computed.
    const __m256 tooSmall = _mm256_cmp_ps(x, _mm256_set1_ps(kLowestInput), _CMP_LT_OQ);
    return _mm256_andnot_ps(tooSmall, result);
}

[[gnu::target("avx2,fma")]] float exponentiateAVX2(float* v, std::int64_t n, float shift) {
    const __m256 s = _mm256_set1_ps(shift);
    __m256 lanes = _mm256_setzero_ps();
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 e = expAVX2(_mm256_sub_ps(_mm256_loadu_ps(v + i), s));
        _mm256_storeu_ps(v + i, e);
        lanes = _mm256_add_ps(lanes, e);
    }
    float part[8];
    _mm256_storeu_ps(part, lanes);
    float sum = 0;
    // The eight lane totals are added after the loop, so the additions come in a different order
    // from the portable loop. The sum may differ in its last bits, but the stored exponentials do
    // not.
    for (float p : part) sum += p;
    return sum + exponentiatePortable(v + i, n - i, shift);
}

#endif

}  // namespace

float expNonPositive(float x) {
    // This always runs the portable code, which gives the same bits as the vector code.
    return expPortable(x);
}

float maximum(const float* v, std::int64_t n) {
#ifdef QV_MODEL_HAS_AVX2_BUILD
    if (usingAVX2())
        return maximumAVX2(v, n);
#endif
    return maximumPortable(v, n);
}

float exponentiateShifted(float* v, std::int64_t n, float shift) {
#ifdef QV_MODEL_HAS_AVX2_BUILD
    if (usingAVX2())
        return exponentiateAVX2(v, n, shift);
#endif
    return exponentiatePortable(v, n, shift);
}

}  // namespace qv::model::kernels
