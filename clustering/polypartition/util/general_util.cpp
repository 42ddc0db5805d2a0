/*
 * Supplies the orientation tests that the triangulators build on. cross is the shared signed area,
 * and the segment, cone and triangle tests compare its signs.
 */
#include "clustering/polypartition/util/general_util.h"

#include <cmath>

namespace qv::clustering::polypartition::general_util {

namespace {
// Twice the signed area of o, a, b: positive when o, a, b turn counter-clockwise in y-up axes, and
// zero when they are collinear.
double cross(PointF64 o, PointF64 a, PointF64 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
}  // namespace

bool intersects(PointF64 a1, PointF64 a2, PointF64 b1, PointF64 b2) {
    if (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2)
        return false;
    const double d1 = cross(a1, a2, b1), d2 = cross(a1, a2, b2);
    const double d3 = cross(b1, b2, a1), d4 = cross(b1, b2, a2);
    // Both pairs of signs must be strictly opposite, so touching or collinear segments never
    // intersect.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double distance(PointF64 a, PointF64 b) {
    return (a - b).norm();
}

PointF64 normalize(PointF64 v) {
    const double length = v.norm();
    if (length == 0)
        return {0, 0};
    return {v.x / length, v.y / length};
}

bool is_convex(PointF64 a, PointF64 b, PointF64 c) {
    // The expression equals cross(a, b, c). Example: a(0,0), b(1,0), c(1,1) gives 1, so the turn
    // is convex; a zero result counts as convex unless it is negative zero.
    return !std::signbit((c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y));
}

bool in_cone(PointF64 previous, PointF64 at, PointF64 next, PointF64 p) {
    // At a convex vertex the point must lie on the inner side of both edges. At a reflex vertex
    // one side suffices, because the interior cone is wider than a half-plane.
    if (is_convex(previous, at, next))
        return is_convex(previous, at, p) && is_convex(at, next, p);
    return is_convex(previous, at, p) || is_convex(at, next, p);
}

bool strictly_inside(PointF64 a, PointF64 b, PointF64 c, PointF64 p) {
    const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    // Requiring equal strict signs makes the test independent of winding; a point on an edge gives
    // a zero and counts as outside.
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

}  // namespace qv::clustering::polypartition::general_util
