/*
 * Records a path as move, line, quadratic, cubic and close elements, mapping each point through
 * the given affine transform on insertion, so stored points are already in output space. Segment
 * calls made before any moveTo are dropped, which keeps every element list starting with a MoveTo.
 * Rectangle, rounded-rectangle and ellipse helpers build on these calls. Two bounding boxes are
 * offered: a loose box over every stored point, and a tight box that adds curve extremes.
 */
#include "base/svg/svg_path.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/cubic_bezier.h"

namespace qv {

namespace {

// Control-point offset of a quarter ellipse drawn as one cubic curve.
constexpr double kKappa = 0.5522847498307936;

// Starts inverted at the infinities. The any flag lets an empty path report nullopt instead of an
// infinite rectangle.
struct Bounds {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool any = false;
    void add(PathPoint p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        any = true;
    }
    std::optional<PathRect> rect() const {
        if (!any) return std::nullopt;
        return PathRect{minX, minY, maxX - minX, maxY - minY};
    }
};

} // namespace

void SVGPath::moveTo(PathPoint p, const AffineTransform& t) {
    PathPoint mapped = t.apply(p);
    elements_.push_back({Kind::MoveTo, {mapped}});
    hasCurrentPoint_ = true;
    // The new point opens a subpath, and closeSubpath returns to it.
    current_ = subpathStart_ = mapped;
}

void SVGPath::lineTo(PathPoint p, const AffineTransform& t) {
    // Without a prior moveTo the call has no start point and is ignored; quadTo, curveTo and
    // closeSubpath follow the same rule.
    if (!hasCurrentPoint_) return;
    current_ = t.apply(p);
    elements_.push_back({Kind::LineTo, {current_}});
}

void SVGPath::quadTo(PathPoint control, PathPoint end, const AffineTransform& t) {
    if (!hasCurrentPoint_) return;
    current_ = t.apply(end);
    elements_.push_back({Kind::QuadCurveTo, {t.apply(control), current_}});
}

void SVGPath::curveTo(PathPoint control1, PathPoint control2, PathPoint end, const AffineTransform& t) {
    if (!hasCurrentPoint_) return;
    current_ = t.apply(end);
    elements_.push_back({Kind::CurveTo, {t.apply(control1), t.apply(control2), current_}});
}

void SVGPath::closeSubpath() {
    if (!hasCurrentPoint_) return;
    elements_.push_back({Kind::CloseSubpath, {}});
    // After a close, the next segment starts from the subpath's first point.
    current_ = subpathStart_;
}

// Traces top-left, top-right, bottom-right, bottom-left, then closes. For example, {0,0,4,2} gives
// (0,0), (4,0), (4,2), (0,2).
void SVGPath::addRect(const PathRect& r, const AffineTransform& t) {
    moveTo({r.x, r.y}, t);
    lineTo({r.x + r.width, r.y}, t);
    lineTo({r.x + r.width, r.y + r.height}, t);
    lineTo({r.x, r.y + r.height}, t);
    closeSubpath();
}

// cw and ch are the corner radii, used as given without clamping to half the size. Each corner is
// one cubic whose handles are kKappa times the radius.
void SVGPath::addRoundedRect(const PathRect& r, double cw, double ch, const AffineTransform& t) {
    double kx = cw * kKappa;
    double ky = ch * kKappa;
    double right = r.x + r.width;
    double bottom = r.y + r.height;
    moveTo({r.x + cw, r.y}, t);
    lineTo({right - cw, r.y}, t);
    curveTo({right - cw + kx, r.y}, {right, r.y + ch - ky}, {right, r.y + ch}, t);
    lineTo({right, bottom - ch}, t);
    curveTo({right, bottom - ch + ky}, {right - cw + kx, bottom}, {right - cw, bottom}, t);
    lineTo({r.x + cw, bottom}, t);
    curveTo({r.x + cw - kx, bottom}, {r.x, bottom - ch + ky}, {r.x, bottom - ch}, t);
    lineTo({r.x, r.y + ch}, t);
    curveTo({r.x, r.y + ch - ky}, {r.x + cw - kx, r.y}, {r.x + cw, r.y}, t);
    closeSubpath();
}

// Starts at the rightmost point and draws four quarter arcs. For example, {0,0,20,10} gives centre
// (10,5), start (20,5), kx ≈ 5.52 and ky ≈ 2.76.
void SVGPath::addEllipse(const PathRect& r, const AffineTransform& t) {
    double rx = r.width / 2;
    double ry = r.height / 2;
    double cx = r.x + rx;
    double cy = r.y + ry;
    double kx = rx * kKappa;
    double ky = ry * kKappa;
    moveTo({cx + rx, cy}, t);
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}, t);
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}, t);
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}, t);
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}, t);
    closeSubpath();
}

// Applies t on top of the transforms already baked into the points, and moves current and subpath
// start to match, so later segments continue in the same space.
SVGPath SVGPath::transformed(const AffineTransform& t) const {
    SVGPath copy = *this;
    for (Element& element : copy.elements_) {
        for (PathPoint& point : element.points) point = t.apply(point);
    }
    copy.current_ = t.apply(current_);
    copy.subpathStart_ = t.apply(subpathStart_);
    return copy;
}

std::optional<PathRect> SVGPath::controlPointBoundingBox() const {
    Bounds bounds;
    for (const Element& element : elements_) {
        // Only the points a kind actually stores are read: three for a cubic, two for a quadratic,
        // none for a close, one otherwise.
        int count = element.kind == Kind::CurveTo ? 3 : element.kind == Kind::QuadCurveTo ? 2
                    : element.kind == Kind::CloseSubpath                                  ? 0
                                                                                          : 1;
        for (int i = 0; i < count; ++i) bounds.add(element.points[static_cast<std::size_t>(i)]);
    }
    return bounds.rect();
}

// Starting points and previous endpoints were already added by earlier elements. Each curve adds
// its end and the points at its extreme parameters, which gives a tighter box than the control
// points.
std::optional<PathRect> SVGPath::pathBoundingBox() const {
    Bounds bounds;
    PathPoint current{};
    PathPoint start{};
    for (const Element& element : elements_) {
        switch (element.kind) {
        case Kind::MoveTo:
            current = start = element.points[0];
            bounds.add(current);
            break;
        case Kind::LineTo:
            current = element.points[0];
            bounds.add(current);
            break;
        case Kind::QuadCurveTo:
        case Kind::CurveTo: {
            PathPoint p0 = current;
            PathPoint p1, p2, p3;
            if (element.kind == Kind::QuadCurveTo) {
                // The quadratic as the cubic it equals.
                PathPoint q = element.points[0];
                p3 = element.points[1];
                // Each cubic control lies two thirds of the way toward q. For example, p0 (0,0), q
                // (3,3) and p3 (6,0) give p1 (2,2) and p2 (4,2).
                p1 = {p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
                p2 = {p3.x + 2.0 / 3.0 * (q.x - p3.x), p3.y + 2.0 / 3.0 * (q.y - p3.y)};
            } else {
                p1 = element.points[0];
                p2 = element.points[1];
                p3 = element.points[2];
            }
            bounds.add(p3);
            const geometry::CubicBezier<PathPoint> curve{p0, p1, p2, p3};
            for (double t : curve.extremeParameters()) bounds.add(curve.at(t));
            current = p3;
            break;
        }
        case Kind::CloseSubpath:
            current = start;
            break;
        }
    }
    return bounds.rect();
}

} // namespace qv
