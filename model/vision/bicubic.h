#pragma once
// Bicubic resizing of [batch, channels, height, width] maps, used for the encoders'
// learned position tables. Taps outside the source are left out and the weights of the
// taps inside renormalised; with antialiasing, a downscale widens and stretches the
// filter by the inverse scale.

#include <cstdint>

#include "model/tensor/tensor.h"

namespace qv::model {

// Cubic convolution weight at distance x with parameter a: (a+2)t³ − (a+3)t² + 1 for
// t = |x| ≤ 1, a·t³ − 5a·t² + 8a·t − 4a for 1 < t < 2, 0 beyond.
float cubicWeight(float x, float a);

// input [B, C, H, W] of a floating type → [B, C, outH, outW] of the same type, computed
// in 32-bit float. Without antialiasing the weight uses a = −0.75; with it a = −0.5 at
// distance / filter scale, the filter scale being 1/scale for a downscale and 1 otherwise.
Tensor bicubicInterpolate(const Tensor& input, std::int64_t outH, std::int64_t outW, bool alignCorners,
                          bool antialias);

}  // namespace qv::model
