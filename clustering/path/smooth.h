#pragma once

#include <span>
#include <vector>

#include "clustering/path/paths.h"
#include "clustering/numeric/bezier_fit.h"
#include "clustering/point.h"

namespace qv::clustering {

namespace path::util {
// Signed angle of a unit vector: acos(x), negated when y has its sign bit set.
double angle(PointF64 unit);
// Signed angle of any vector (normalised first).
double signed_angle(PointF64 v);
// Turn from direction a1 to direction a2, in (-pi, pi]; positive is clockwise on screen.
double turn(double a1, double a2);
}  // namespace path::util

using numeric::CubicBezier;

struct SubdivisionResult {
    PathF64 path;
    std::vector<bool> corners;
    bool can_terminate = true;
};

namespace SubdivideSmooth {

// One pass: splits every segment longer than `segment_length` that is not between two
// corners and not much shorter than a neighbour, pushing the midpoint outward.
SubdivisionResult subdivide_keep_corners(const PathF64& path, const std::vector<bool>& corners, bool closed,
                                         double outset_ratio, double segment_length);

// Where a path is cut for curve fitting: turn-sign changes and accumulated turn.
std::vector<bool> find_splice_points(const PathF64& path, bool closed, double splice_threshold);

// Resamples the points at most `max_error` apart and fits cubic segments; the outer
// ends are pinned to the first and last point, joints averaged, handles uncrossed.
std::vector<CubicBezier> fit_points_with_beziers(std::span<const PointF64> points, double max_error);

// Fits the points directly with one segment.
CubicBezier fit_points_with_bezier(std::span<const PointF64> points, double max_error);

}  // namespace SubdivideSmooth

// Moves both control points to the intersection of the handle lines when the control
// polygon folds back on itself.
CubicBezier uncross_handles(const CubicBezier& segment);

}  // namespace qv::clustering
