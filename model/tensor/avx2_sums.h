#pragma once
// The lane sum the AVX2 kernels end each dot product with, in one fixed order so that every
// kernel's result depends only on its own lanes.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace qv::model::kernels {

[[gnu::target("avx2,fma")]] inline float horizontalSum(__m256 v) {
    const __m128 pair = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 quad = _mm_add_ps(pair, _mm_movehl_ps(pair, pair));
    return _mm_cvtss_f32(_mm_add_ss(quad, _mm_shuffle_ps(quad, quad, 1)));
}

}  // namespace qv::model::kernels
#endif
