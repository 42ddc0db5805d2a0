#pragma once

#include "clustering/point.h"

namespace qv::clustering::polypartition::general_util {

// Whether two segments properly cross; shared end points never count.
bool intersects(PointF64 a1, PointF64 a2, PointF64 b1, PointF64 b2);
double distance(PointF64 a, PointF64 b);
// The zero vector stays zero.
PointF64 normalize(PointF64 v);
// (c - a) x (b - a) in the partitioner's sense: sign bit clear for a left turn a, b, c.
bool is_convex(PointF64 a, PointF64 b, PointF64 c);
// Whether p lies inside the interior cone at `at` between `previous` and `next`.
bool in_cone(PointF64 previous, PointF64 at, PointF64 next, PointF64 p);
// Strictly inside triangle a, b, c (either orientation).
bool strictly_inside(PointF64 a, PointF64 b, PointF64 c, PointF64 p);

}  // namespace qv::clustering::polypartition::general_util
