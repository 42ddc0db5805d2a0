/*
 * Builds and queries the document's paths, which hold only moves, lines, cubics and closes: quadTo
 * raises each quadratic to a cubic as it is appended, so consumers see one curve kind. Segments
 * are only ever appended, and the current point is derived from the tail, so quadTo depends on the
 * segments added before it. bounds walks the segments while tracking the current point and subpath
 * start, because a cubic's extrema depend on where it begins. transformed maps every stored point,
 * including the unused slots of non-cubic segments.
 */
#include "vec/svgdoc/geometry.h"

#include <algorithm>

#include "base/geometry/cubic_bezier.h"

namespace qv::svgdoc {

void PathData::moveTo(Point p) { segments.push_back({PathSegment::Kind::moveTo, {p, {}, {}}}); }

void PathData::lineTo(Point p) { segments.push_back({PathSegment::Kind::lineTo, {p, {}, {}}}); }

void PathData::cubicTo(Point c1, Point c2, Point end) {
    segments.push_back({PathSegment::Kind::cubicTo, {c1, c2, end}});
}

void PathData::quadTo(Point q, Point end) {
    const Point start = currentPoint();
    // Degree elevation: each cubic control lies two thirds of the way from an end point toward the
    // quadratic control. For start (0,0), q (3,3), end (6,0) this gives c1 (2,2) and c2 (4,2).
    const Point c1{start.x + 2.0 / 3.0 * (q.x - start.x), start.y + 2.0 / 3.0 * (q.y - start.y)};
    const Point c2{end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)};
    cubicTo(c1, c2, end);
}

void PathData::close() { segments.push_back({PathSegment::Kind::close, {}}); }

// Read from the end, so that building a path point by point stays linear.
Point PathData::currentPoint() const {
    // An empty path reports the origin, so a quadTo before any move starts its curve at (0,0).
    if (segments.empty()) return {};
    const PathSegment& last = segments.back();
    switch (last.kind) {
        case PathSegment::Kind::moveTo:
        case PathSegment::Kind::lineTo:
            return last.points[0];
        case PathSegment::Kind::cubicTo:
            return last.points[2];
        case PathSegment::Kind::close:
            break;
    }
    // A close returns to the start of its subpath: the last move before it.
    for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
        if (s->kind == PathSegment::Kind::moveTo) return s->points[0];
    }
    // A close with no move anywhere before it also falls back to the origin.
    return {};
}

std::optional<Rect> PathData::bounds() const {
    // The flag makes the first point seed the box; seeding from the zero initial values would
    // wrongly pull the origin into every box.
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto add = [&](Point p) {
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
            return;
        }
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    };
    // Starting at the origin matches currentPoint, so a cubic that precedes any move is measured
    // from (0,0).
    Point current{};
    Point subpathStart{};
    for (const auto& s : segments) {
        switch (s.kind) {
            case PathSegment::Kind::moveTo:
                current = subpathStart = s.points[0];
                add(current);
                break;
            case PathSegment::Kind::lineTo:
                current = s.points[0];
                add(current);
                break;
            case PathSegment::Kind::cubicTo: {
                const Point& c1 = s.points[0];
                const Point& c2 = s.points[1];
                const Point& end = s.points[2];
                const geometry::CubicBezier<Point> curve{current, c1, c2, end};
                // Only the on-curve points at the extreme parameters and the end point are added,
                // never the control points, which is what keeps the box tight.
                for (double t : curve.extremeParameters()) add(curve.at(t));
                add(end);
                current = end;
                break;
            }
            case PathSegment::Kind::close:
                // A close adds no point: the subpath start was already added at its move.
                current = subpathStart;
                break;
        }
    }
    if (!any) return std::nullopt;
    // A path of one point, or of collinear points, still yields a box, with zero width or height.
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

PathData PathData::transformed(const Transform& t) const {
    PathData out = *this;
    for (auto& s : out.segments) {
        for (auto& p : s.points) p = t.apply(p);
    }
    return out;
}

// No move is inserted, so if other begins with a line or curve, it continues from this path's
// current point.
void PathData::append(const PathData& other) {
    segments.insert(segments.end(), other.segments.begin(), other.segments.end());
}

}  // namespace qv::svgdoc
