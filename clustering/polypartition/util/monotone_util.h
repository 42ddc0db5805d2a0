#pragma once

#include <cstdint>

#include "clustering/point.h"

namespace qv::clustering::polypartition {

// An edge crossing the sweep line of the monotone partition.
struct ScanLineEdge {
    static constexpr double kTolerance = 1e-7;

    PointF64 p1;
    PointF64 p2;
    uint64_t index = 0;  // the edge's first vertex

    // The sweep-line order: the left edge is the smaller one. Edges with equal end points
    // are ordered by index.
    static bool is_left_of(const ScanLineEdge& lhs, const ScanLineEdge& rhs);

    // All four coordinates within the tolerance.
    bool same_position(const ScanLineEdge& other) const;
};

}  // namespace qv::clustering::polypartition
