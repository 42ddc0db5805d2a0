#pragma once
// A plain 2-D path (moves, lines, quadratic and cubic Béziers, closes) in user units, as
// path data says it: quadratics stay quadratics, so that what is written back reads like
// what was read. The document tree's own paths hold lines and cubics only and are made
// from this one (vec/svgdoc/geometry.h).

#include <array>
#include <optional>
#include <vector>

#include "base/geometry/plane.h"

namespace qv {

using geometry::AffineTransform;
using PathPoint = geometry::Point;
using PathRect = geometry::Rect;

class SVGPath {
public:
    enum class Kind { MoveTo, LineTo, QuadCurveTo, CurveTo, CloseSubpath };
    struct Element {
        Kind kind;
        // MoveTo/LineTo use points[0]; QuadCurveTo control, end; CurveTo control1, control2, end.
        std::array<PathPoint, 3> points{};
        bool operator==(const Element&) const = default;
    };

    void moveTo(PathPoint p, const AffineTransform& t = {});
    // A segment without a current point (no move before it) is dropped.
    void lineTo(PathPoint p, const AffineTransform& t = {});
    void quadTo(PathPoint control, PathPoint end, const AffineTransform& t = {});
    void curveTo(PathPoint control1, PathPoint control2, PathPoint end, const AffineTransform& t = {});
    void closeSubpath();
    void addRect(const PathRect& rect, const AffineTransform& t = {});
    // Corners are quarter ellipses of the given sizes, drawn as cubic curves.
    void addRoundedRect(const PathRect& rect, double cornerWidth, double cornerHeight, const AffineTransform& t = {});
    void addEllipse(const PathRect& rect, const AffineTransform& t = {});

    SVGPath transformed(const AffineTransform& t) const;
    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }

    // Exact bounds of the drawn curves (curve extremes, not control points); none when empty.
    std::optional<PathRect> pathBoundingBox() const;
    // Bounds of every point, control points included; none when empty.
    std::optional<PathRect> controlPointBoundingBox() const;

private:
    std::vector<Element> elements_;
    bool hasCurrentPoint_ = false;
    PathPoint current_{};
    PathPoint subpathStart_{};
};

} // namespace qv
