/*
 * Refreshes one vertex of an ear-clipping ring from its current neighbours: the cosine of its
 * angle, whether it turns convexly, and whether the triangle it forms with its neighbours is an
 * ear.
 */
#include "clustering/polypartition/util/ear_clipping_util.h"

#include <cmath>

#include "clustering/polypartition/util/general_util.h"

namespace qv::clustering::polypartition::ear_clipping_util {

namespace {
constexpr double kCornerTolerance = 1e-7;

bool near_corner(PointF64 p, PointF64 corner) {
    return std::abs(p.x - corner.x) <= kCornerTolerance && std::abs(p.y - corner.y) <= kCornerTolerance;
}
}  // namespace

void update_vertex(std::vector<PartitionVertex>& vertices, size_t index) {
    PartitionVertex& v = vertices[index];
    const PointF64 p = vertices[v.previous].point, n = vertices[v.next].point;
    v.convex = general_util::is_convex(p, v.point, n);
    // Both legs are normalised, so the dot product is the cosine; a zero-length leg becomes the
    // zero vector and gives 0.
    v.angle = general_util::normalize(p - v.point).dot(general_util::normalize(n - v.point));
    v.ear = false;
    if (!v.convex)
        return;
    v.ear = true;
    for (const PartitionVertex& other : vertices) {
        const PointF64 q = other.point;
        // A point within 1e-7 of a corner in both axes is taken as that corner and cannot block
        // the ear, so repeated copies of a corner are ignored.
        if (near_corner(q, p) || near_corner(q, v.point) || near_corner(q, n))
            continue;
        // Points on the triangle's edges do not block it; only strictly interior ones do.
        if (general_util::strictly_inside(p, v.point, n, q)) {
            v.ear = false;
            return;
        }
    }
}

}  // namespace qv::clustering::polypartition::ear_clipping_util
