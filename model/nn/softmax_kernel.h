#pragma once
// The exponential softmax needs, evaluated the same way on every build: one range
// reduction and one polynomial in fused multiply-adds, so the AVX2 build and the portable
// build give the same bits for the same input, and a row's tail agrees with its body.

#include <cstdint>

namespace qv::model::kernels {

// e^x for x ≤ 0 within a few units in the last place; values below the smallest normal
// result (minus infinity included) give 0 and NaN stays NaN.
float expNonPositive(float x);

// The largest of v[0 ..< n], n ≥ 1 (NaN among them may or may not be the answer).
float maximum(const float* v, std::int64_t n);

// v[i] = e^(v[i] − shift) for i < n with expNonPositive, shift ≥ every v[i]; returns
// the sum of the results.
float exponentiateShifted(float* v, std::int64_t n, float shift);

}  // namespace qv::model::kernels
