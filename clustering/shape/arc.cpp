/*
 * Builds cubic Bezier control points for quarter circles and chains four of them into a closed
 * approximation of a circle. circular_arc takes the circle's centre as the rectangle corner
 * opposite `corner`. It then offsets the four control points along unit axis directions scaled by
 * the radius.
 */
#include "clustering/shape/arc.h"

#include <cstdlib>
#include <string>

#include "clustering/failure.h"

namespace qv::clustering {

namespace {

// Offsets of the Bezier quarter circle, as fractions of the radius.
constexpr double kEndPush = 0.000055190000000093775;
constexpr double kNearHandle = 0.44657314000000004;
constexpr double kFarHandle = 0.0012641500000000194;

int32_t sign(int32_t v) {
    return (v > 0) - (v < 0);
}

PointF64 sign_vector(PointI32 v) {
    return {double(sign(v.x)), double(sign(v.y))};
}

}  // namespace

std::array<PointF64, 4> circular_arc(PointI32 start, PointI32 corner, PointI32 end) {
    const int32_t lx = sign(corner.x - start.x), ly = sign(corner.y - start.y);
    // Exactly one axis must differ between start and corner; otherwise the leg is diagonal or has
    // zero length.
    if ((lx == 0) == (ly == 0))
        fail("What is (" + std::to_string(lx) + "," + std::to_string(ly) + ")?");
    // Example: start (5,0), corner (10,0) and end (10,5) give centre (5,5), radius 5, out_start
    // (0,-1) and out_end (1,0).
    const PointI32 centre = start + end - corner;
    // Only x is read, so the radius is the horizontal distance between the two ends.
    const double radius = std::abs(end.x - start.x);
    const PointF64 out_start = sign_vector(start - centre), out_end = sign_vector(end - centre);
    const PointF64 s = start.to_point_f64(), e = end.to_point_f64(), k = corner.to_point_f64();
    return {s + out_start * (radius * kEndPush),
            k - out_end * (radius * kNearHandle) - out_start * (radius * kFarHandle),
            k - out_end * (radius * kFarHandle) - out_start * (radius * kNearHandle),
            e + out_end * (radius * kEndPush)};
}

std::array<PointF64, 13> approximate_circle_with_spline(int32_t left, int32_t top, int32_t diameter) {
    const int32_t l = left, t = top, d = diameter, h = diameter / 2;
    const std::array<std::array<PointI32, 3>, 4> arcs{{
        {PointI32{l + h, t}, {l + d, t}, {l + d, t + h}},
        {PointI32{l + d, t + h}, {l + d, t + d}, {l + h, t + d}},
        {PointI32{l + h, t + d}, {l, t + d}, {l, t + h}},
        {PointI32{l, t + h}, {l, t}, {l + h, t}},
    }};
    std::array<PointF64, 13> points{};
    size_t at = 0;
    for (size_t k = 0; k < arcs.size(); ++k) {
        const auto arc = circular_arc(arcs[k][0], arcs[k][1], arcs[k][2]);
        // Each later arc starts at the previous arc's end point, pushed in the same outward
        // direction, so its first point is dropped: 4 + 3 * 3 = 13 points.
        for (size_t j = k == 0 ? 0 : 1; j < 4; ++j) points[at++] = arc[j];
    }
    return points;
}

}  // namespace qv::clustering
