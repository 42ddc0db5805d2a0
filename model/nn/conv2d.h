#pragma once
// 2-D convolution on channels-last maps. The weight is [out, kernel h, kernel w, in]
// flattened to [out, kh·kw·in], so a patch of the input laid out in the same order is one
// row of a matrix product: a kernel equal to its stride (the patch embedding) is a pure
// regrouping of the input, a 1×1 kernel uses the input as it stands, and other kernels
// (3×3) gather their patches first.

#include <cstdint>

#include "model/tensor/tensor.h"
#include "model/tensor/weight_matrix.h"

namespace qv::model {

struct Conv2dGeometry {
    std::int64_t kernel = 1;
    std::int64_t stride = 1;
    std::int64_t padding = 0;
};

// input [B, H, W, in] F32 → [B, Ho, Wo, out] F32; bias (out values) may be null. Throws
// when the input's channels do not match the weight.
Tensor conv2d(const Tensor& input, const WeightMatrix& weight, const float* bias,
              const Conv2dGeometry& geometry);

}  // namespace qv::model
