/*
 * Turns the lattice points of one shared mosaic boundary into fitted geometry in one of three
 * ways: the points as a polyline, a simplified polyline, or cubic curves. The pixel fitter only
 * converts coordinates to floating point. The polygon fitter first drops low-penalty points with
 * PathSimplify::limit_penalties. The spline fitter simplifies the same way, then takes different
 * routes for open segments and rings: open segments are smoothed with fixed corners, cut at splice
 * points and fitted piece by piece, with their ends pinned; rings go through the library's
 * smoothing and Spline construction.
 */
#include "tracer/mosaic/fit.h"

#include <cmath>

#include "clustering/path/simplify.h"
#include "clustering/path/smooth.h"
#include "clustering/path/spline.h"

namespace qv::tracer {

namespace {

using clustering::PathF64;
using clustering::PathI32;

FittedGeom polyline_of(const std::vector<PointI32>& points) {
    FittedGeom::Polyline line;
    line.points.reserve(points.size());
    for (const PointI32& p : points) line.points.push_back(p.to_point_f64());
    return FittedGeom{std::move(line)};
}

FittedGeom polyline_of(const PathF64& path) {
    return FittedGeom{FittedGeom::Polyline{path.path}};
}

// Signed heading of the step from `from` to `to`, used to compare consecutive edge directions.
double direction(PointI32 from, PointI32 to) {
    return clustering::path::util::signed_angle((to - from).to_point_f64());
}

}  // namespace

FittedGeom PixelSegmentFitter::fit_open(const std::vector<PointI32>& points) const {
    return polyline_of(points);
}
FittedGeom PixelSegmentFitter::fit_ring(const std::vector<PointI32>& points) const {
    return polyline_of(points);
}

FittedGeom fit_polygon_segment(const std::vector<PointI32>& points) {
    return polyline_of(clustering::PathSimplify::limit_penalties(PathI32(points)).path);
}

FittedGeom PolygonSegmentFitter::fit_open(const std::vector<PointI32>& points) const {
    return fit_polygon_segment(points);
}
FittedGeom PolygonSegmentFitter::fit_ring(const std::vector<PointI32>& points) const {
    return fit_polygon_segment(points);
}

FittedGeom SplineSegmentFitter::fit_open(const std::vector<PointI32>& points) const {
    // Two points or fewer leave nothing to smooth; simplification can also reduce a path to that
    // size.
    if (points.size() <= 2)
        return polyline_of(points);
    const PathI32 s = clustering::PathSimplify::limit_penalties(PathI32(points));
    if (s.path.size() <= 2)
        return polyline_of(s.path);

    // The end points are always corners, so subdivision keeps them in place. An interior point is
    // a corner when the heading turns by at least corner_threshold_ radians, for example a
    // right-angle bend of the lattice path.
    std::vector<bool> corners(s.path.size(), false);
    corners.front() = corners.back() = true;
    for (size_t i = 1; i + 1 < s.path.size(); ++i) {
        const double turn = clustering::path::util::turn(direction(s.path[i - 1], s.path[i]),
                                                         direction(s.path[i], s.path[i + 1]));
        corners[i] = std::abs(turn) >= corner_threshold_;
    }
    PathF64 path = s.to_path_f64();
    // At most max_iterations_ passes. Each pass returns a new path together with corner flags for
    // its new points, and the loop ends early once a pass reports can_terminate.
    for (size_t pass = 0; pass < max_iterations_; ++pass) {
        auto result =
            clustering::SubdivideSmooth::subdivide_keep_corners(path, corners, false, 8.0, length_threshold_);
        path = std::move(result.path);
        corners = std::move(result.corners);
        if (result.can_terminate)
            break;
    }

    const std::vector<bool> splice =
        clustering::SubdivideSmooth::find_splice_points(path, false, splice_threshold_);
    // Each piece runs from one cut to the next inclusive, so neighbouring pieces share their cut
    // point; cuts {0, 4, 9} give pieces of 5 and 6 points.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < splice.size(); ++i)
        if (splice[i])
            cuts.push_back(i);
    FittedGeom::Curves curves;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const std::span<const PointF64> piece(path.path.data() + cuts[k], cuts[k + 1] - cuts[k] + 1);
        // A two-point piece becomes a straight cubic with controls at one and two thirds; from
        // (0,0) to (3,0) the controls are (1,0) and (2,0).
        if (piece.size() == 2) {
            const PointF64 p0 = piece[0], d = piece[1] - piece[0];
            curves.curves.push_back({p0, p0 + d * (1.0 / 3), p0 + d * (2.0 / 3), piece[1]});
        } else {
            for (const auto& seg : clustering::SubdivideSmooth::fit_points_with_beziers(piece, 10.0))
                curves.curves.push_back(seg);
        }
    }
    // Fewer than two cuts produce no piece, so the smoothed polyline is returned instead.
    if (curves.curves.empty())
        return polyline_of(path);
    // Smoothing and fitting may move the ends; resetting them to the original lattice end points
    // makes the regions on both sides of this segment meet exactly.
    curves.curves.front().start = points.front().to_point_f64();
    curves.curves.back().end = points.back().to_point_f64();
    return FittedGeom{std::move(curves)};
}

FittedGeom SplineSegmentFitter::fit_ring(const std::vector<PointI32>& points) const {
    // Since a ring's first and last points are equal, four points or fewer describe at most a
    // triangle, which is kept as it is.
    if (points.size() <= 4)
        return polyline_of(points);
    const PathI32 s = clustering::PathSimplify::limit_penalties(PathI32(points));
    // Rings have no shared end point to pin, so they use the library's own smoothing and spline
    // splitting.
    const PathF64 smoothed = s.smooth(corner_threshold_, 8.0, length_threshold_, max_iterations_);
    const clustering::Spline spline = clustering::Spline::from_path_f64(smoothed, splice_threshold_);
    FittedGeom::Curves curves;
    for (const auto& seg : spline.get_control_points())
        curves.curves.push_back({seg[0], seg[1], seg[2], seg[3]});
    // No control points from the spline falls back to the unsmoothed lattice points.
    if (curves.curves.empty())
        return polyline_of(points);
    return FittedGeom{std::move(curves)};
}

}  // namespace qv::tracer
