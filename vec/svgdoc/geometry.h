#pragma once
// The document tree's paths: lines and cubic curves only, so that the renderer, stroke
// expansion and fabrication handle one kind of curve. Path data read as written, with
// its quadratics, is qv::SVGPath (base/svg/svg_path.h); parsePathData turns it into this.

#include <optional>
#include <vector>

#include "base/geometry/plane.h"

namespace qv::svgdoc {

using geometry::Point;
using geometry::Rect;
using Transform = geometry::AffineTransform;

struct PathSegment {
    enum class Kind { moveTo, lineTo, cubicTo, close };
    Kind kind = Kind::moveTo;
    // moveTo/lineTo use points[0]; cubicTo uses control 1, control 2, end point.
    Point points[3] = {};
};

struct PathData {
    std::vector<PathSegment> segments;

    void moveTo(Point p);
    void lineTo(Point p);
    void cubicTo(Point c1, Point c2, Point end);
    void quadTo(Point control, Point end);
    void close();
    bool empty() const { return segments.empty(); }
    // Current point after the last segment (start of the subpath after a close).
    Point currentPoint() const;
    // Tight box of the curves (extrema solved), or nullopt for a path without points.
    std::optional<Rect> bounds() const;
    PathData transformed(const Transform& t) const;
    void append(const PathData& other);
};

}  // namespace qv::svgdoc
