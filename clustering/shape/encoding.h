#pragma once

#include <cstddef>
#include <vector>

#include "clustering/point.h"

namespace qv::clustering {

// Cells of a side x side grid (side a power of two) from the centre outward: start at
// (side/2 - 1, side/2 - 1) and walk runs of 1, 1, 2, 2, 3, 3, ... cells right, down,
// left, up. Coarse-to-fine codes list their cells in this order.
std::vector<PointI32> centre_spiral_order(size_t side);

}  // namespace qv::clustering
