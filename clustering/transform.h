#pragma once

#include "clustering/bound.h"
#include "clustering/point.h"

namespace qv::clustering {

// Maps points of one rectangle onto another in integer arithmetic.
struct RectangularTransform {
    BoundingRect from;
    BoundingRect to;

    PointI32 transform(PointI32 p) const;
    BoundingRect transform_rect(const BoundingRect& rect) const;
};

}  // namespace qv::clustering
