#pragma once

#include <array>
#include <cstdint>

#include "clustering/point.h"

namespace qv::clustering {

// A cubic Bezier quarter circle from `start` to `end` whose tangents meet at `corner`;
// the leg start-corner must be axis-parallel.
std::array<PointF64, 4> circular_arc(PointI32 start, PointI32 corner, PointI32 end);

// A closed chain of four quarter arcs (1 + 3*4 points), clockwise from the top middle.
std::array<PointF64, 13> approximate_circle_with_spline(int32_t left, int32_t top, int32_t diameter);

}  // namespace qv::clustering
