/*
 * Smooths closed polylines by repeated midpoint subdivision that leaves corners in place. It also
 * marks where a path should be cut for curve fitting and fits cubic Bezier segments to the pieces.
 * Path::smooth flags corners once from the turning angle. It then calls subdivide_keep_corners
 * until no new half segment exceeds segment_length or the iteration cap is reached, carrying
 * corner flags from pass to pass.
 */
#include "clustering/path/smooth.h"

#include <cmath>
#include <numbers>

#include "clustering/failure.h"
#include "clustering/numeric/bezier_fit.h"

namespace qv::clustering {

namespace path::util {

double angle(PointF64 unit) {
    const double a = std::acos(unit.x);
    return std::signbit(unit.y) ? -a : a;
}

double signed_angle(PointF64 v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    return angle({v.x / length, v.y / length});
}

double turn(double a1, double a2) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    double t = a2 - a1;
    // Shifting into (0, 2pi) and back wraps the difference into (-pi, pi]. For example, a1 = 3 and
    // a2 = -3 give -6 + 2pi, about 0.28, a small positive turn rather than -6.
    if (a1 > a2)
        t += kTwoPi;
    if (t > std::numbers::pi)
        t -= kTwoPi;
    return t;
}

}  // namespace path::util

namespace {

using path::util::signed_angle;
using path::util::turn;

double turn_at(PointF64 before, PointF64 at, PointF64 after) {
    return turn(signed_angle(at - before), signed_angle(after - at));
}

double distance(PointF64 a, PointF64 b) {
    return (a - b).norm();
}

}  // namespace

template <typename P>
PathF64 Path<P>::smooth(double corner_threshold, double outset_ratio, double segment_length,
                        size_t max_iterations) const {
    if (max_iterations == 0)
        fail("assertion failed: max_iterations > 0");
    if (path.empty())
        fail_index("path", 0, 0);
    PathF64 current = to_path_f64();
    const auto& p = current.path;
    const size_t n = p.size();
    std::vector<bool> corners(n - 1, false);
    for (size_t k = 0; k + 1 < n; ++k) {
        // For the first point the previous neighbour is p[n-2], because p[n-1] is the repeated
        // first point.
        const PointF64 prev = k == 0 ? p[n - 2] : p[k - 1];
        const PointF64 next = p[k + 1];
        corners[k] = corner_threshold <= std::abs(turn_at(prev, p[k], next));
    }
    for (size_t iteration = 0; iteration < max_iterations; ++iteration) {
        auto pass =
            SubdivideSmooth::subdivide_keep_corners(current, corners, true, outset_ratio, segment_length);
        current = std::move(pass.path);
        corners = std::move(pass.corners);
        if (pass.can_terminate)
            break;
    }
    return current;
}

template PathF64 PathI32::smooth(double, double, double, size_t) const;
template PathF64 PathF64::smooth(double, double, double, size_t) const;

namespace SubdivideSmooth {

SubdivisionResult subdivide_keep_corners(const PathF64& path, const std::vector<bool>& corners, bool closed,
                                         double outset_ratio, double segment_length) {
    const auto& p = path.path;
    if (closed && p.empty())
        fail_index("path", 0, 0);
    const size_t d = closed ? p.size() - 1 : p.size();
    SubdivisionResult out;
    if (d == 0) {
        if (closed)
            fail_index("path", 0, 0);
        return out;
    }
    const auto flag = [&](size_t i) {
        if (i >= corners.size())
            fail_index("corner flag", i, corners.size());
        return bool(corners[i]);
    };
    for (size_t i = 0; i < d; ++i) {
        out.path.add(p[i]);
        out.corners.push_back(flag(i));
        if (!closed && i + 1 == d)
            continue;
        const size_t j = closed ? (i + 1) % d : i + 1;
        const double len = distance(p[i], p[j]);
        if (len <= segment_length)
            continue;
        // Neighbour indices wrap on a closed path and clamp to the ends on an open one.
        const size_t pi = closed ? (i == 0 ? d - 1 : i - 1) : (i == 0 ? 0 : i - 1);
        const size_t nj = closed ? (j + 1) % d : (j + 1 < d ? j + 1 : j);
        // A segment at most half as long as a neighbouring segment is left whole.
        if (distance(p[pi], p[i]) / len >= 2 || distance(p[nj], p[j]) / len >= 2)
            continue;
        // The bend reference for a split is the end point itself when it is a corner, otherwise
        // its outer neighbour. With both ends corners there is nothing to bend, so the segment
        // stays unsplit.
        const size_t a = flag(i) ? i : pi;
        const size_t b = flag(j) ? j : nj;
        if (a == i && b == j)
            continue;
        PointF64 m = (p[i] + p[j]) * 0.5;
        // u points from the midpoint of p[a] and p[b] to the segment midpoint. The new point moves
        // a further |u| / outset_ratio along u, so |u| = 2 with outset_ratio 8 pushes it 0.25.
        const PointF64 u = m - (p[a] + p[b]) * 0.5;
        const double w = u.norm();
        const double push = w / outset_ratio;
        // The threshold is double machine epsilon. Below it u is too short to normalise, and the
        // midpoint stays where it is.
        if (push >= 2.220446049250313e-16)
            m += PointF64{u.x / w, u.y / w} * push;
        out.path.add(m);
        out.corners.push_back(false);
        if (distance(p[i], m) > segment_length || distance(p[j], m) > segment_length)
            out.can_terminate = false;
    }
    if (closed)
        out.path.add(out.path.path.front());
    return out;
}

std::vector<bool> find_splice_points(const PathF64& path, bool closed, double splice_threshold) {
    const auto& p = path.path;
    if (closed && p.empty())
        fail_index("path", 0, 0);
    const size_t b = closed ? p.size() - 1 : p.size();
    std::vector<bool> flags(b, false);
    double running = 0;
    bool has_sign = false, previous_positive = false;
    for (size_t i = 0; i < b; ++i) {
        if (!closed && (i == 0 || i + 1 == b)) {
            flags[i] = true;
            running = 0;
            continue;
        }
        const double t = turn_at(p[(i + b - 1) % b], p[i], p[(i + 1) % b]);
        const bool positive = !std::signbit(t);
        // A change of turn direction between consecutive points makes a cut. The first point has
        // no earlier sign to compare against.
        if (has_sign && positive != previous_positive)
            flags[i] = true;
        has_sign = true;
        previous_positive = positive;
        // Turn accumulates between cuts. With threshold 2 and turns of 0.8 each, the third point
        // gives |2.4| >= 2, so it is cut and the sum resets.
        if (splice_threshold <= std::abs(running + t)) {
            flags[i] = true;
            running = 0;
        } else {
            running = flags[i] ? 0 : running + t;
        }
    }
    return flags;
}

std::vector<CubicBezier> fit_points_with_beziers(std::span<const PointF64> points, double max_error) {
    if (points.empty())
        fail_index("points", 0, 0);
    std::vector<PointF64> samples;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const PointF64 a = points[k], b = points[k + 1];
        samples.push_back(a);
        const double c = std::ceil(distance(a, b) / max_error);
        // Each pair gets ceil(len / max_error) - 1 evenly spaced extra points. A length of 25 with
        // max_error 10 adds points at 1/3 and 2/3, 8.33 apart.
        for (double j = 1; j < c; ++j) samples.push_back(a + (b - a) * (j / c));
    }
    samples.push_back(points.back());

    const auto curves = numeric::fit_cubic_beziers(samples, max_error);
    if (curves.empty())
        return {CubicBezier{points.front(), points.front(), points.back(), points.back()}};
    std::vector<CubicBezier> segments = curves;
    segments.front().start = points.front();
    segments.back().end = points.back();
    for (size_t k = 0; k + 1 < segments.size(); ++k) {
        const PointF64 joint = (segments[k].end + segments[k + 1].start) * 0.5;
        segments[k].end = joint;
        segments[k + 1].start = joint;
    }
    for (auto& s : segments) s = uncross_handles(s);
    return segments;
}

CubicBezier fit_points_with_bezier(std::span<const PointF64> points, double max_error) {
    const auto curves = numeric::fit_cubic_beziers(points, max_error);
    if (curves.empty())
        return {};
    // Only the first curve's handles are used; its ends are replaced by the first and last points.
    return uncross_handles({points.front(), curves.front().control1, curves.front().control2, points.back()});
}

}  // namespace SubdivideSmooth

CubicBezier uncross_handles(const CubicBezier& segment) {
    const auto& [p0, p1, p2, p3] = segment;
    const double t1 = turn_at(p3, p0, p1);
    const double t2 = turn_at(p0, p1, p2);
    // Opposite turn signs at p0 and p1 are taken as the handles crossing each other.
    if (std::signbit(t1) == std::signbit(t2))
        return segment;
    const PointF64 d1 = p1 - p0, d2 = p3 - p2;
    const double den = d1.x * d2.y - d1.y * d2.x;
    // With den = d1 x d2, num / den is the parameter s at which p0 + s d1 meets the line through
    // p2 along d2.
    const double num = (p0.y - p2.y) * d2.x - (p0.x - p2.x) * d2.y;
    if (std::abs(den) >= 1e-7) {
        const PointF64 meet = p0 + d1 * (num / den);
        return {p0, meet, meet, p3};
    }
    if (std::abs(d1.x * (p0.y - p2.y) - d1.y * (p0.x - p2.x)) >= 1e-7 || std::abs(num) >= 1e-7)
        return segment;
    // The handles are collinear here, so both controls go to the midpoint of p0 and p1.
    const PointF64 mid = (p0 + p1) * 0.5;
    return {p0, mid, mid, p3};
}

}  // namespace qv::clustering
