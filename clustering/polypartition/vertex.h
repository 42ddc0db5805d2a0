#pragma once

#include <cstddef>

#include "clustering/point.h"

namespace qv::clustering::polypartition {

struct PartitionVertexInfo {
    PointF64 point;
    double angle = 0;
    bool active = false;
    bool convex = false;
    bool ear = false;
};

// A vertex of the ear-clipping ring.
struct PartitionVertex {
    size_t previous = 0;
    size_t next = 0;
    PointF64 point;
    double angle = 0;  // cosine of the interior angle
    bool active = false;
    bool convex = false;
    bool ear = false;

    PartitionVertexInfo get_info() const { return {point, angle, active, convex, ear}; }
};

}  // namespace qv::clustering::polypartition
