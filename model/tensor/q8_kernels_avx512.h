#pragma once
// The 8-bit matrix-vector kernels in 16-float lanes, on machines with AVX-512. Several vectors
// against one pass of the weights cost a multiply-add per weight and vector, which in 8-float
// lanes bounds a batched decode's products by arithmetic rather than by reading the weights.
// Every product, of one vector or of several, has the same arithmetic here, so a vector gets
// the same bits alone as beside others.

#include <cstdint>

#include "model/tensor/quantized.h"

namespace qv::model::kernels {

// Whether these kernels multiply `m` on this machine: 8-bit, groups a multiple of 16 columns.
bool wideQ8Available(const QuantizedMatrix& m);

// As quantizedRowsOfVectors, where wideQ8Available(m).
void wideQ8RowsOfVectors(const QuantizedMatrix& m, const float* x, std::int64_t vectors, const float* sums,
                         std::int64_t r0, std::int64_t r1, float* y);

}  // namespace qv::model::kernels
