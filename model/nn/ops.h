#pragma once
// Row-wise operations on 32-bit float activations, laid out as `rows` vectors of `width`
// values one after another. Each works in place unless it says otherwise.

#include <cstdint>

namespace qv::model::ops {

// x / sqrt(mean(x²) + eps) · weight, per row; weight holds `width` values.
void rmsNorm(float* x, std::int64_t rows, std::int64_t width, const float* weight, float eps);
// (x − mean) / sqrt(variance + eps) · weight + bias, per row.
void layerNorm(float* x, std::int64_t rows, std::int64_t width, const float* weight, const float* bias,
               float eps);

// Exact GELU, x·Φ(x) with the error function.
void gelu(float* x, std::int64_t count);
// The quick GELU, x·σ(1.702·x).
void quickGelu(float* x, std::int64_t count);
// gate[i] = silu(gate[i])·up[i], silu(z) = z·σ(z).
void swiGLU(float* gate, const float* up, std::int64_t count);

// Softmax of each row, accumulated in 32-bit float after subtracting the row's maximum.
// Rows whose values are all minus infinity become zeros.
void softmax(float* x, std::int64_t rows, std::int64_t width);

// Rotary position embedding over all `headDim` dimensions of `rows` vectors, vector i at
// position firstPosition + i / vectorsPerPosition; the frequency of pair j is
// base^(−2j/headDim). Traditional rotates consecutive pairs (2j, 2j+1), otherwise
// dimension j against j + headDim/2.
void rope(float* x, std::int64_t rows, std::int64_t headDim, std::int64_t vectorsPerPosition,
          std::int64_t firstPosition, float base, bool traditional);

// y[i] += x[i].
void addInPlace(float* y, const float* x, std::int64_t count);

}  // namespace qv::model::ops
