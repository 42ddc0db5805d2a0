#pragma once
// Moving the channel axis of a single-image map, for resizing position tables laid out
// channels-last with the bicubic kernel, which works on channels-first planes.

#include "model/tensor/tensor.h"

namespace qv::model {

// [1, H, W, C] → [1, C, H, W].
Tensor channelsFirst(const Tensor& x);
// [1, C, H, W] → [1, H, W, C].
Tensor channelsLast(const Tensor& x);

}  // namespace qv::model
