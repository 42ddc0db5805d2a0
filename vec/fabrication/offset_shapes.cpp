/*
 * Turns polygon contours into path elements. Each vertex is marked as a corner or a smooth point.
 * Stretches between corners that bow away from their chord become fitted cubic Béziers, and the
 * other stretches become straight lines. geometry_offset_shapes sends every contour of every shape
 * through append_contour into one shared FabPath, and each contour that has at least three points
 * adds a Move, its segments and a Close.
 */
#include <algorithm>
#include <cmath>

#include "clustering/numeric/bezier_fit.h"
#include "vec/fabrication/shape_booleans.h"

namespace qv::fabrication {
namespace {

constexpr double kCornerCosine = 0.882947592858927;  // cos 28 degrees

// Appends only Cubic elements, whose start is implied, so the pen must already stand at
// run.front(). The end tangent is negated because the fit takes it pointing back into the run. A
// run the arc parametrisation rejects adds nothing.
void append_fitted(const std::vector<Point>& run, FabPath& out) {
    const auto param = polyline_arc_param(run);
    if (!param) return;
    std::vector<clustering::PointF64> points;
    points.reserve(run.size());
    for (const auto& p : run) points.emplace_back(p.x, p.y);
    const Point t0 = polyline_sample_pt_tangent(*param, 0).derivative;
    const Point t1 = polyline_sample_pt_tangent(*param, 1).derivative;
    const auto curves = clustering::numeric::fit_cubic_beziers(points, 0.25, clustering::PointF64{t0.x, t0.y},
                                                               clustering::PointF64{-t1.x, -t1.y});
    for (const auto& c : curves)
        out.push_back(Cubic{{c.control1.x, c.control1.y}, {c.control2.x, c.control2.y}, {c.end.x, c.end.y}});
}

// The largest perpendicular distance from the chord, computed as a cross product over the chord
// length. Example: (0,0),(1,1),(2,0) gives |1·0−1·2|/2 = 1. When the ends coincide every cross
// product is 0, so the run reads as straight.
double chord_deviation(const std::vector<Point>& run) {
    const Point a = run.front(), b = run.back();
    const double len = std::max(std::hypot(b.x - a.x, b.y - a.y), 0.000000001);
    double worst = 0;
    for (const auto& p : run) worst = std::max(worst, std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / len);
    return worst;
}

void append_contour(const Contour& points, FabPath& out) {
    const size_t n = points.size();
    if (n < 3) return;
    std::vector<uint8_t> corner(n, 0);
    size_t corners = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point prev = points[(i + n - 1) % n], p = points[i], next = points[(i + 1) % n];
        const Point a{p.x - prev.x, p.y - prev.y}, b{next.x - p.x, next.y - p.y};
        const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
        // Edges longer than 12 keep their ends sharp; near-zero edges are corners too, which keeps
        // the division on the next line away from zero.
        bool is_corner = la > 12 || lb > 12 || la <= 0.000001 || lb <= 0.000001;
        // Cosine of the turn between the incoming and outgoing edge, clamped against rounding;
        // below kCornerCosine means a sharper turn.
        if (!is_corner) is_corner = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0, 1.0) < kCornerCosine;
        corner[i] = is_corner;
        corners += is_corner;
    }
    // All corners, or too few points to fit two halves around fewer than two corners, gives a
    // plain polygon.
    if (corners == n || (corners < 2 && n < 6)) {
        out.push_back(Move{points[0]});
        for (size_t i = 1; i < n; ++i) out.push_back(Line{points[i]});
        out.push_back(Close{});
        return;
    }
    // Starts at the single corner, or at index 0, and fits two halves that share the midpoint.
    // Example: n=8, h=4 fits p0..p4, then p4..p7 and back to p0.
    if (corners < 2) {
        size_t first = 0;
        if (corners == 1) first = static_cast<size_t>(std::find(corner.begin(), corner.end(), 1) - corner.begin());
        std::vector<Point> p(n);
        for (size_t i = 0; i < n; ++i) p[i] = points[(first + i) % n];
        const size_t h = n / 2;
        out.push_back(Move{p[0]});
        append_fitted(std::vector<Point>(p.begin(), p.begin() + h + 1), out);
        std::vector<Point> second(p.begin() + h, p.end());
        second.push_back(p[0]);
        append_fitted(second, out);
        out.push_back(Close{});
        return;
    }
    std::vector<size_t> c;
    for (size_t i = 0; i < n; ++i)
        if (corner[i]) c.push_back(i);
    const Point start = points[c[0]];
    out.push_back(Move{start});
    for (size_t k = 0; k < c.size(); ++k) {
        const size_t from = c[k], to = c[(k + 1) % c.size()];
        std::vector<Point> run;
        for (size_t i = from;; i = (i + 1) % n) {
            run.push_back(points[i]);
            if (i == to && run.size() > 1) break;
        }
        // The last stretch returns to the start, where Close draws the final line, so no Line is
        // appended for it.
        const bool ends_at_start = to == c[0];
        const double deviation = run.size() > 2 ? chord_deviation(run) : 0;
        // A bowed run of three points keeps its middle point as a vertex instead of being fitted.
        if (run.size() >= 4 && deviation > 0.15) {
            append_fitted(run, out);
        } else if (run.size() == 3 && deviation > 0.15) {
            out.push_back(Line{run[1]});
            if (!ends_at_start) out.push_back(Line{run[2]});
        } else if (!ends_at_start) {
            out.push_back(Line{run.back()});
        }
    }
    out.push_back(Close{});
}

}  // namespace

FabPath geometry_offset_shapes(const PolygonSet& set) {
    FabPath path;
    for (const auto& shape : set)
        for (const auto& contour : shape.contours) append_contour(contour, path);
    return path;
}

}  // namespace qv::fabrication
