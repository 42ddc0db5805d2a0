/*
 * Replaces quadratic and cubic segments with lines, finds tight path bounds, turns a path into
 * closed polygon contours with their areas, and parameterises polylines by arc length to sample
 * points and tangents. geometry_flatten_path runs on the output of flatten_curves, and quadratics
 * are raised to cubics by quad_as_cubic both for flattening and for bounds. Each path walk tracks
 * the current point and the start of the subpath, so an element that is neither move, line nor
 * curve returns the pen to the last move.
 */
#include "vec/fabrication/curve_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/cubic_bezier.h"

namespace qv::fabrication {
namespace {

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Perpendicular distance to the infinite line through a and b, or to a when the chord is shorter
// than 1e-12; p (0, 1) against a (0, 0), b (2, 0) gives |-2| / 2 = 1.
double distance_to_line(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-12) return std::hypot(p.x - a.x, p.y - a.y);
    const double cross = (p.x - a.x) * dy - (p.y - a.y) * dx;
    // past about 1e154 the product overflows where the distance itself does not
    if (!std::isfinite(cross)) return std::fabs((p.x - a.x) * (dy / len) - (p.y - a.y) * (dx / len));
    return std::fabs(cross) / len;
}

// Splits the curve at t = 0.5 by de Casteljau and recurses until it is flat enough; the depth cap
// of 18 bounds one curve at 2^18 lines. Each leaf emits only its end point, since its start is
// already in the output.
void flatten_cubic(Point p0, Point c1, Point c2, Point p3, double tolerance, FabPath& out, int depth) {
    // the curve lies within 3/4 of the control polygon's distance from the chord
    const double flat = std::max(distance_to_line(c1, p0, p3), distance_to_line(c2, p0, p3)) * 0.75;
    if (depth >= 18 || flat <= tolerance) {
        out.push_back(Line{p3});
        return;
    }
    // a, b, c are the first-level midpoints, d and e the second, and m is the point at t = 0.5
    // that both halves share.
    const Point a = lerp(p0, c1, 0.5), b = lerp(c1, c2, 0.5), c = lerp(c2, p3, 0.5);
    const Point d = lerp(a, b, 0.5), e = lerp(b, c, 0.5), m = lerp(d, e, 0.5);
    flatten_cubic(p0, a, d, m, tolerance, out, depth + 1);
    flatten_cubic(m, e, c, p3, tolerance, out, depth + 1);
}

// A curve is never flattened finer than this share of its own size: a hundred-thousandth is below
// what any cutter, printer or screen resolves, and beyond it a giant curve (text a trillion units
// high) would break into hundreds of thousands of lines for nothing.
constexpr double kFinestRelativeTolerance = 1e-5;

// extent is the largest coordinate offset of any control point from the start, so the floor grows
// with the curve; an extent of 1e12 turns a tolerance of 0.1 into 1e7.
void flatten_cubic_within(Point p0, Point c1, Point c2, Point p3, double tolerance, FabPath& out) {
    const double extent = std::max({std::fabs(c1.x - p0.x), std::fabs(c1.y - p0.y), std::fabs(c2.x - p0.x),
                                    std::fabs(c2.y - p0.y), std::fabs(p3.x - p0.x), std::fabs(p3.y - p0.y)});
    flatten_cubic(p0, c1, c2, p3, std::max(tolerance, extent * kFinestRelativeTolerance), out, 0);
}

// Degree elevation: the cubic's controls sit two thirds of the way from each end toward the
// quadratic control, which traces the same curve.
Cubic quad_as_cubic(Point from, const Quad& q) {
    return {lerp(from, q.c, 2.0 / 3.0), lerp(q.p, q.c, 2.0 / 3.0), q.p};
}

}  // namespace

// Moves and lines pass through unchanged; each curve becomes lines ending exactly at its end
// point; any other element is copied and sends the current point back to the subpath start.
FabPath flatten_curves(const FabPath& path, double tolerance) {
    FabPath out;
    out.reserve(path.size());
    Point current, start;
    for (const auto& element : path) {
        if (const auto* m = std::get_if<Move>(&element)) {
            out.push_back(element);
            current = start = m->p;
        } else if (const auto* l = std::get_if<Line>(&element)) {
            out.push_back(element);
            current = l->p;
        } else if (const auto* q = std::get_if<Quad>(&element)) {
            const Cubic c = quad_as_cubic(current, *q);
            flatten_cubic_within(current, c.c1, c.c2, c.p, tolerance, out);
            current = q->p;
        } else if (const auto* c = std::get_if<Cubic>(&element)) {
            flatten_cubic_within(current, c->c1, c->c2, c->p, tolerance, out);
            current = c->p;
        } else {
            out.push_back(element);
            current = start;
        }
    }
    return out;
}

// The box starts at the first point met, so a path with no points gives nothing; each curve also
// adds its points at the parameters extremeParameters returns, which reach past the end points.
std::optional<Box> path_bounds(const FabPath& path) {
    std::optional<Box> box;
    auto add = [&](Point p) {
        if (!box) box = Box{p.x, p.y, p.x, p.y};
        box->x0 = std::min(box->x0, p.x);
        box->y0 = std::min(box->y0, p.y);
        box->x1 = std::max(box->x1, p.x);
        box->y1 = std::max(box->y1, p.y);
    };
    Point current, start;
    for (const auto& element : path) {
        Cubic curve;
        bool is_curve = false;
        if (const auto* q = std::get_if<Quad>(&element)) {
            curve = quad_as_cubic(current, *q);
            is_curve = true;
        } else if (const auto* c = std::get_if<Cubic>(&element)) {
            curve = *c;
            is_curve = true;
        }
        if (is_curve) {
            const geometry::CubicBezier<Point> bezier{current, curve.c1, curve.c2, curve.p};
            for (double t : bezier.extremeParameters()) add(bezier.at(t));
        }
        if (auto end = element_end(element)) {
            add(*end);
            current = *end;
            if (std::holds_alternative<Move>(element)) start = *end;
        } else {
            current = start;
        }
    }
    return box;
}

// Shoelace formula, taken as an absolute value so the winding direction does not matter; the unit
// square (0,0), (1,0), (1,1), (0,1) sums 2 and gives 1.
double contour_area(const Contour& contour) {
    if (contour.size() < 3) return 0;
    double sum = 0;
    for (size_t i = 0, n = contour.size(); i < n; ++i) {
        const Point& a = contour[i];
        const Point& b = contour[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) / 2;
}

// Tolerances below 0.01, or NaN, are raised to 0.01. A move or any non-line element ends the
// current contour, non-finite points are skipped, and a line within 1e-6 of the last point is
// dropped.
ContourList geometry_flatten_path(const FabPath& path, double tolerance) {
    if (std::isnan(tolerance) || tolerance < 0.01) tolerance = 0.01;
    ContourList contours;
    Contour current;
    // Drops a last point within 1e-4 of the first, since closing is implicit, then keeps the
    // contour only with at least three points and an area above 1e-4; current is cleared either
    // way for the next subpath.
    auto finish = [&] {
        if (current.size() >= 2 &&
            std::hypot(current.back().x - current.front().x, current.back().y - current.front().y) <= 0.0001)
            current.pop_back();
        if (current.size() >= 3 && contour_area(current) > 0.0001) contours.push_back(std::move(current));
        current.clear();
    };
    auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (const auto& element : flatten_curves(path, tolerance)) {
        if (const auto* m = std::get_if<Move>(&element)) {
            finish();
            if (finite(m->p)) current.push_back(m->p);
        } else if (const auto* l = std::get_if<Line>(&element)) {
            if (!finite(l->p)) continue;
            if (!current.empty() && std::hypot(l->p.x - current.back().x, l->p.y - current.back().y) <= 0.000001)
                continue;
            current.push_back(l->p);
        } else {
            finish();
        }
    }
    finish();
    return contours;
}

// Each segment counts at least 1e-6, so lengths strictly increase and sampling never divides by
// zero; a total at or below 1e-5 is refused, as with eleven coincident points. Tangents take the
// two neighbours of each point, one-sided at the ends, and fall back to (1, 0) when they coincide.
std::optional<ArcParam> polyline_arc_param(const std::vector<Point>& points) {
    if (points.size() < 2) return std::nullopt;
    ArcParam param;
    param.points = points;
    param.lengths.push_back(0);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        param.lengths.push_back(param.lengths.back() +
                                std::max(std::hypot(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y), 0.000001));
    param.total = param.lengths.back();
    if (param.total <= 0.00001) return std::nullopt;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point a = points[i == 0 ? 0 : i - 1], b = points[i + 1 < n ? i + 1 : n - 1];
        Point d{b.x - a.x, b.y - a.y};
        const double len = std::hypot(d.x, d.y);
        param.tangents.push_back(len <= 0.000000001 ? Point{1, 0} : Point{d.x / len, d.y / len});
    }
    return param;
}

// Maps t in [0, 1] to a distance, finds the segment whose start lies at or below it and clamps to
// the last segment so t = 1 lands on the end. With points (0,0), (1,0), (3,0) and t = 0.5: s =
// 1.5, i = 1, u = 0.25, position (1.5, 0). The derivative blends the segment's end tangents,
// normalised and scaled by the total length.
Sample polyline_sample(const ArcParam& param, double t) {
    const double s = std::clamp(t, 0.0, 1.0) * param.total;
    const size_t segments = param.points.size() - 1;
    auto it = std::upper_bound(param.lengths.begin(), param.lengths.end(), s);
    size_t i = it == param.lengths.begin() ? 0 : static_cast<size_t>(it - param.lengths.begin()) - 1;
    i = std::min(i, segments - 1);
    const double u =
        std::clamp((s - param.lengths[i]) / std::max(param.lengths[i + 1] - param.lengths[i], 0.000000001), 0.0, 1.0);
    const Point a = param.points[i], b = param.points[i + 1];
    const Point ta = param.tangents[i], tb = param.tangents[i + 1];
    Point blend{ta.x + (tb.x - ta.x) * u, ta.y + (tb.y - ta.y) * u};
    const double len = std::hypot(blend.x, blend.y);
    Point derivative = len <= 0.000000001 ? Point{ta.x * param.total, ta.y * param.total}
                                          : Point{blend.x / len * param.total, blend.y / len * param.total};
    return {lerp(a, b, u), derivative};
}

// Same sample, with the derivative scaled to unit length, or (1, 0) when it is about zero.
Sample polyline_sample_pt_tangent(const ArcParam& param, double t) {
    Sample s = polyline_sample(param, t);
    const double len = std::hypot(s.derivative.x, s.derivative.y);
    s.derivative = len <= 0.000000001 ? Point{1, 0} : Point{s.derivative.x / len, s.derivative.y / len};
    return s;
}

}  // namespace qv::fabrication
