/*
 * Simplifies a path one subpath at a time so that it stays within a distance budget of the input.
 * split_subpaths breaks the path at Move and Close; elements drawn before any Move go straight
 * into the output ahead of the simplified subpaths. append_simplified groups each subpath's
 * segments into runs, cutting a run at a corner or where lines and curves meet. append_run then
 * thins an all-line run with Douglas-Peucker, or refits a run with curves as cubics. The budget is
 * split: a tenth goes to flattening the curves and the rest to the fit.
 */
#include "vec/fabrication/curve_simplify.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "clustering/numeric/bezier_fit.h"
#include "vec/fabrication/curve_geometry.h"

namespace qv::fabrication {
namespace {

// The error budget splits between flattening the input and fitting the flattened points.
constexpr double kFlattenShare = 0.1;
// The shares add up to 1, so flattening error plus fit error stays within the accuracy; for an
// accuracy of 0.5, the flattening gets 0.05 and the fit 0.45.
constexpr double kFitShare = 0.9;
// Shorter than this, a segment has no direction of its own.
constexpr double kDegenerateLength = 1e-9;

// One drawn segment with its start point made explicit, since the element itself holds only its
// control and end points.
struct Segment {
    Point start;
    PathElement element;  // a Line, Quad or Cubic ending the segment
};

// A subpath with its Move point; segments holds only drawing elements, never Move or Close.
struct Subpath {
    Point start;
    std::vector<Segment> segments;
    bool closed = false;
};

Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double length(Point v) { return std::hypot(v.x, v.y); }

// The first direction among the candidates that is not degenerate.
Point first_direction(std::initializer_list<Point> candidates) {
    // Candidates are ordered from nearest control point to farthest, so a control point that
    // coincides with the endpoint falls back to the next one.
    for (Point v : candidates)
        if (length(v) > kDegenerateLength) return v;
    // All candidates degenerate gives the zero vector, which is_corner treats as a corner.
    return {0, 0};
}

Point start_tangent(const Segment& s) {
    // A quad whose control point sits on its start takes its direction from the chord to its end.
    if (const auto* q = std::get_if<Quad>(&s.element)) return first_direction({minus(q->c, s.start), minus(q->p, s.start)});
    if (const auto* c = std::get_if<Cubic>(&s.element))
        return first_direction({minus(c->c1, s.start), minus(c->c2, s.start), minus(c->p, s.start)});
    // A line's direction at either end is its chord.
    return minus(*element_end(s.element), s.start);
}

Point end_tangent(const Segment& s) {
    // Mirrors start_tangent from the end point, pointing along the direction of travel into the
    // end.
    if (const auto* q = std::get_if<Quad>(&s.element)) return first_direction({minus(q->p, q->c), minus(q->p, s.start)});
    if (const auto* c = std::get_if<Cubic>(&s.element))
        return first_direction({minus(c->p, c->c2), minus(c->p, c->c1), minus(c->p, s.start)});
    return minus(*element_end(s.element), s.start);
}

bool is_corner(Point incoming, Point outgoing) {
    const double a = length(incoming), b = length(outgoing);
    // A degenerate tangent has no direction to compare, so the join counts as a corner and no fit
    // runs across it.
    if (a <= kDegenerateLength || b <= kDegenerateLength) return true;
    // atan2(cross, dot) is the signed turn angle in (-pi, pi]; incoming (1,0) and outgoing (0,1)
    // give pi/2, well over the threshold.
    const double turn = std::atan2(incoming.x * outgoing.y - incoming.y * outgoing.x,
                                   incoming.x * outgoing.x + incoming.y * outgoing.y);
    return std::fabs(turn) > kSimplifyCornerAngle;
}

std::vector<Subpath> split_subpaths(const FabPath& path, FabPath& leading) {
    std::vector<Subpath> subpaths;
    // The pen position, which becomes the start of the next segment.
    Point current;
    for (const auto& element : path) {
        if (const auto* m = std::get_if<Move>(&element)) {
            subpaths.push_back({m->p, {}, false});
            current = m->p;
        } else if (std::holds_alternative<Close>(element)) {
            if (!subpaths.empty()) {
                subpaths.back().closed = true;
                // After a close, the pen returns to the subpath's start.
                current = subpaths.back().start;
            } else {
                // A Close before any Move has nothing to close and passes through unchanged.
                leading.push_back(element);
            }
        } else if (subpaths.empty() || subpaths.back().closed) {
            // drawing with no move of its own (before any move, or after a close): kept as it is
            if (subpaths.empty()) {
                leading.push_back(element);
            } else {
                // Drawing after a close starts an implicit, open subpath at the pen position,
                // which is the closed subpath's start.
                subpaths.push_back({current, {}, false});
                subpaths.back().segments.push_back({current, element});
            }
            current = *element_end(element);
        } else {
            const Point end = *element_end(element);
            // zero-length lines only add corners
            if (!(std::holds_alternative<Line>(element) && length(minus(end, current)) <= kDegenerateLength))
                subpaths.back().segments.push_back({current, element});
            current = end;
        }
    }
    return subpaths;
}

// Douglas-Peucker on a polyline; returns the indices kept, first and last included.
std::vector<size_t> thin_polyline(const std::vector<Point>& points, double tolerance) {
    // Needs a nonempty input; the caller always passes at least two points. An explicit stack of
    // index ranges stands in for recursion.
    const size_t n = points.size();
    std::vector<bool> keep(n, false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> pending{{0, n - 1}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        const Point a = points[from], b = points[to];
        const Point chord = minus(b, a);
        const double chord_length = length(chord);
        double worst = -1;
        size_t worst_index = from;
        for (size_t i = from + 1; i < to; ++i) {
            const Point v = minus(points[i], a);
            // When the ends of the range coincide, as on a closed loop, the distance is measured
            // to the start point itself.
            const double d = chord_length <= kDegenerateLength ? length(v)
                                                                : std::fabs(v.x * chord.y - v.y * chord.x) / chord_length;
            if (!std::isfinite(d)) {
                // an overflowing distance places no point; splitting in the middle keeps the
                // work at n log n rather than n squared
                worst = d, worst_index = (from + to) / 2;
                break;
            }
            if (d > worst) worst = d, worst_index = i;
        }
        // The comparison is strict, so a point lying exactly at the tolerance is dropped.
        if (worst > tolerance) {
            keep[worst_index] = true;
            pending.push_back({from, worst_index});
            pending.push_back({worst_index, to});
        }
    }
    std::vector<size_t> kept;
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(i);
    return kept;
}

void append_thinned_lines(const std::vector<Segment>& run, double accuracy, FabPath& out) {
    // Polyline vertices are the run's start followed by every segment's end.
    std::vector<Point> points{run.front().start};
    for (const auto& s : run) points.push_back(*element_end(s.element));
    for (size_t i : thin_polyline(points, accuracy))
        if (i > 0) out.push_back(Line{points[i]});
}

void append_refitted(const std::vector<Segment>& run, double accuracy, FabPath& out) {
    // The leading Move gives flatten_curves its starting point.
    FabPath original{Move{run.front().start}};
    for (const auto& s : run) original.push_back(s.element);
    const FabPath flat = flatten_curves(original, accuracy * kFlattenShare);
    std::vector<clustering::PointF64> points;
    points.reserve(flat.size());
    for (const auto& element : flat) {
        const Point p = *element_end(element);
        // Coincident points are merged so the fit never sees a zero-length step.
        if (points.empty() || length(minus(p, {points.back().x, points.back().y})) > kDegenerateLength)
            points.emplace_back(p.x, p.y);
    }
    const Point t0 = start_tangent(run.front());
    const Point t1 = end_tangent(run.back());
    // With fewer than two distinct points there is nothing to fit, and the empty result keeps the
    // run as it was. The end tangent is passed reversed, pointing back from the end into the
    // curve.
    const auto curves = points.size() < 2 ? std::vector<clustering::numeric::CubicBezier>{}
                                          : clustering::numeric::fit_cubic_beziers(
                                                points, accuracy * kFitShare, clustering::PointF64{t0.x, t0.y},
                                                clustering::PointF64{-t1.x, -t1.y});
    // The run is kept unchanged when the fit fails or does not use fewer segments than the input;
    // for example, three segments refitted as three cubics stay as the original three.
    if (curves.empty() || curves.size() >= run.size()) {
        for (const auto& s : run) out.push_back(s.element);
        return;
    }
    for (const auto& c : curves)
        out.push_back(Cubic{{c.control1.x, c.control1.y}, {c.control2.x, c.control2.y}, {c.end.x, c.end.y}});
    // the fit may end a hair off; the next run starts exactly where the input did
    std::get<Cubic>(out.back()).p = *element_end(run.back().element);
}

void append_run(const std::vector<Segment>& run, double accuracy, FabPath& out) {
    if (run.empty()) return;
    // A run counts as straight only when every segment in it is a Line.
    bool straight = true;
    for (const auto& s : run) straight = straight && std::holds_alternative<Line>(s.element);
    if (straight)
        append_thinned_lines(run, accuracy, out);
    else
        append_refitted(run, accuracy, out);
}

void append_simplified(Subpath subpath, double accuracy, FabPath& out) {
    out.push_back(Move{subpath.start});
    auto& segments = subpath.segments;
    // The closing edge is added as an explicit Line, unless the subpath already ends on its start.
    if (subpath.closed && !segments.empty()) {
        // the closing edge takes part in the fit like any other
        const Point end = *element_end(segments.back().element);
        if (length(minus(end, subpath.start)) > kDegenerateLength) segments.push_back({end, Line{subpath.start}});
    }
    std::vector<Segment> run;
    auto is_line = [](const Segment& s) { return std::holds_alternative<Line>(s.element); };
    for (size_t i = 0; i < segments.size(); ++i) {
        // lines stay together whatever their turns (thinning keeps the corners); a curve
        // starts a new run at a corner and where it meets lines
        const bool both_lines = !run.empty() && is_line(run.back()) && is_line(segments[i]);
        const bool kind_changes = !run.empty() && is_line(run.back()) != is_line(segments[i]);
        // For example, the sequence line, line, quad flushes the two lines when the quad arrives;
        // a quad followed by a cubic flushes only if the tangents at their join turn by more than
        // kSimplifyCornerAngle.
        if (!run.empty() && !both_lines &&
            (kind_changes || is_corner(end_tangent(run.back()), start_tangent(segments[i])))) {
            append_run(run, accuracy, out);
            run.clear();
        }
        run.push_back(segments[i]);
    }
    // Flushes the last run.
    append_run(run, accuracy, out);
    if (!subpath.closed) return;
    // a straight closing edge is the close itself
    if (const auto* last = std::get_if<Line>(&out.back()); last && length(minus(last->p, subpath.start)) <= kDegenerateLength)
        out.pop_back();
    out.push_back(Close{});
}

}  // namespace

FabPath geometry_simplify_path(const FabPath& path, double accuracy) {
    // A NaN accuracy fails the first test, because NaN > 0 is false.
    if (!(accuracy > 0) || !std::isfinite(accuracy)) return path;
    FabPath out;
    std::vector<Subpath> subpaths = split_subpaths(path, out);
    // Reserved after the split, because split_subpaths has already put any leading elements into
    // out.
    out.reserve(path.size());
    for (auto& subpath : subpaths) append_simplified(std::move(subpath), accuracy, out);
    return out;
}

}  // namespace qv::fabrication
