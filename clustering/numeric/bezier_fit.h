#pragma once

#include <optional>
#include <span>
#include <vector>

#include "clustering/point.h"
#include "base/geometry/cubic_bezier.h"

namespace qv::clustering::numeric {

using CubicBezier = geometry::CubicBezier<PointF64>;

// Least-squares fit of ordered points with cubic Bezier curves: chord-length
// parameters, a fit with fixed end tangents, Newton-Raphson reparameterisation and a
// recursive split at the point of largest error until every point lies within
// `max_error` of the curve.
//
// `start_tangent` points from the first point into the curve; `end_tangent` points
// from the last point back into the curve (both need not be unit length). Absent
// tangents are estimated from the neighbouring points. Returns no curve for fewer than
// two points. Consecutive curves share their joint point exactly.
std::vector<CubicBezier> fit_cubic_beziers(std::span<const PointF64> points, double max_error,
                                           std::optional<PointF64> start_tangent = std::nullopt,
                                           std::optional<PointF64> end_tangent = std::nullopt);

}  // namespace qv::clustering::numeric
