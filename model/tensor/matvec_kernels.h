#pragma once
// Matrix-vector kernels over weights in their stored form: y = W·x for a range of rows,
// with W packed 8- or 4-bit, bf16 or f32. Each has an AVX2 build and a portable build,
// the AVX2 one chosen once when the machine has it. Decoding is bound by reading the
// weights, so the kernels stream each row once and keep x in cache.

#include <cstdint>

#include "model/tensor/quantized.h"

namespace qv::model::kernels {

// sums[g] = Σ x over columns g·groupSize ..< (g+1)·groupSize: the offsets' share of a
// quantised dot product, computed once per vector.
void groupSums(const float* x, std::int64_t cols, int groupSize, float* sums);

// y[r − r0] = row r of the matrix · x, for r in r0 ..< r1.
void quantizedRows(const QuantizedMatrix& m, const float* x, const float* sums, std::int64_t r0,
                   std::int64_t r1, float* y);
// The same for `vectors` vectors: x and sums hold them one after another (cols and
// cols / groupSize floats apart) and y gets them likewise (r1 − r0 apart). Each product has
// the bits quantizedRows gives it alone; the weights are widened once for all the vectors.
void quantizedRowsOfVectors(const QuantizedMatrix& m, const float* x, std::int64_t vectors, const float* sums,
                            std::int64_t r0, std::int64_t r1, float* y);
void bf16Rows(const std::uint16_t* w, std::int64_t cols, const float* x, std::int64_t r0, std::int64_t r1,
              float* y);
void f32Rows(const float* w, std::int64_t cols, const float* x, std::int64_t r0, std::int64_t r1, float* y);

// Whether the AVX2 builds are the ones in use.
bool usingAVX2();

}  // namespace qv::model::kernels
