/*
 * Reduces the number of cubic curves in fitted outlines. A list of curves is split at every
 * junction whose tangent angle reaches the corner threshold. Each run between cuts is resampled
 * into points and refit by least squares with its outer tangents held. The refit replaces the run
 * only when it uses fewer curves. Closed outlines are first rotated to begin at their sharpest
 * joint, and polyline geometry passes through unchanged.
 */
#include "tracer/simplify.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>

#include "clustering/numeric/bezier_fit.h"

namespace qv::tracer {

namespace {

// Tangents shorter than this are rounding noise of coincident control points.
constexpr double kDegenerate = 1e-9;

// Returns the first candidate long enough to give a direction, so a control point that coincides
// with its end point falls back to the next one.
std::optional<PointF64> first_tangent(std::initializer_list<PointF64> candidates) {
    for (const PointF64& v : candidates)
        if (v.norm() >= kDegenerate)
            return v;
    return std::nullopt;
}

std::optional<PointF64> end_tangent(const CubicBezier& c) {
    return first_tangent({c.end - c.control2, c.end - c.control1, c.end - c.start});
}
std::optional<PointF64> start_tangent(const CubicBezier& c) {
    return first_tangent({c.control1 - c.start, c.control2 - c.start, c.end - c.start});
}

// Callers pass only tangents returned by first_tangent, whose norm is at least kDegenerate, so the
// division is never by zero.
PointF64 unit(PointF64 v) {
    const double n = v.norm();
    return {v.x / n, v.y / n};
}

// The refit of one run when it needs fewer curves than the run.
std::optional<std::vector<CubicBezier>> refit_run(std::span<const CubicBezier> run, double tolerance) {
    if (run.size() < 2)
        return std::nullopt;
    const auto start = start_tangent(run.front());
    const auto end = end_tangent(run.back());
    if (!start || !end)
        return std::nullopt;
    // Samples about one tolerance apart, but never closer than a quarter pixel (more adds cost,
    // not fidelity) nor farther than a pixel (the refit would miss turns between them).
    const double step = std::clamp(tolerance, 0.25, 1.0);
    std::vector<PointF64> samples;
    samples.push_back(run.front().start);
    for (const CubicBezier& c : run) {
        // The control polygon's length is at least the curve's length; for example, length 3.2
        // with step 0.5 gives ceil(6.4) = 7 samples for this curve.
        const double length =
            (c.control1 - c.start).norm() + (c.control2 - c.control1).norm() + (c.end - c.control2).norm();
        // A cap on the samples of one curve bounds the work a huge curve can cause.
        const double steps = std::clamp(std::ceil(length / step), 1.0, 512.0);
        const int m = static_cast<int>(steps);
        // j starts at 1, so a curve's own start point is not sampled; the run's first start point
        // was pushed above.
        for (int j = 1; j <= m; ++j) samples.push_back(c.at(double(j) / m));
    }
    const PointF64 back = unit(*end);
    const auto fitted =
        clustering::numeric::fit_cubic_beziers(samples, tolerance, unit(*start), PointF64{-back.x, -back.y});
    // A refit that is no shorter than the run is rejected, and the caller then keeps the original
    // curves.
    if (fitted.empty() || fitted.size() >= run.size())
        return std::nullopt;
    std::vector<CubicBezier> out = fitted;
    // The end points are pinned to the run's exact ones so the refit still meets its neighbouring
    // runs at the corners.
    out.front().start = run.front().start;
    out.back().end = run.back().end;
    return out;
}

FittedGeom simplified(FittedGeom geom, bool closed, double tolerance, double corner) {
    if (auto* curves = std::get_if<FittedGeom::Curves>(&geom.geom))
        curves->curves = simplify_curve_run(std::move(curves->curves), closed, tolerance, corner);
    return geom;
}

}  // namespace

double curve_junction_angle(const CubicBezier& a, const CubicBezier& b) {
    const auto ta = end_tangent(a), tb = start_tangent(b);
    // A missing tangent counts as pi, so the junction becomes a cut for any corner threshold up to
    // pi.
    if (!ta || !tb)
        return std::numbers::pi;
    const PointF64 ua = unit(*ta), ub = unit(*tb);
    // The clamp keeps acos defined when rounding pushes the dot product of two unit vectors
    // slightly past ±1.
    return std::acos(std::clamp(ua.x * ub.x + ua.y * ub.y, -1.0, 1.0));
}

std::vector<CubicBezier> simplify_curve_run(std::vector<CubicBezier> curves, bool closed, double tolerance,
                                            double corner) {
    const size_t n = curves.size();
    // One curve or none leaves nothing to join, and a tolerance of zero or below turns the pass
    // off.
    if (tolerance <= 0 || n < 2)
        return curves;
    if (closed) {
        size_t sharpest = 0;
        double widest = -1;
        for (size_t i = 0; i < n; ++i) {
            const double angle = curve_junction_angle(curves[(i + n - 1) % n], curves[i]);
            // Using >= lets the last of several equally sharp joints win.
            if (angle >= widest) {
                widest = angle;
                sharpest = i;
            }
        }
        // After rotation the sharpest joint sits at index 0, which is always a cut, so no run
        // spans it; the closing joint between the last curve and the first is never tested itself.
        std::rotate(curves.begin(), curves.begin() + static_cast<std::ptrdiff_t>(sharpest), curves.end());
    }
    std::vector<size_t> cuts{0};
    for (size_t i = 0; i + 1 < n; ++i)
        if (curve_junction_angle(curves[i], curves[i + 1]) >= corner)
            cuts.push_back(i + 1);
    cuts.push_back(n);
    std::vector<CubicBezier> out;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const std::span<const CubicBezier> run(curves.data() + cuts[k], cuts[k + 1] - cuts[k]);
        if (const auto fitted = refit_run(run, tolerance)) {
            out.insert(out.end(), fitted->begin(), fitted->end());
        } else {
            out.insert(out.end(), run.begin(), run.end());
        }
    }
    return out;
}

FittedGeom SimplifyCurves::open(FittedGeom geom) const {
    return simplified(std::move(geom), false, tolerance_, corner_threshold_);
}

FittedGeom SimplifyCurves::ring(FittedGeom geom) const {
    return simplified(std::move(geom), true, tolerance_, corner_threshold_);
}

}  // namespace qv::tracer
