/*
 * Builds 2-D paths from move, line, quadratic, cubic and close elements, and measures their
 * bounds. Each drawing call maps its points through the given affine transform before storing
 * them, so the element list always holds final coordinates. The current point and subpath start
 * are tracked in those coordinates too: segments before the first move are dropped, and a close
 * returns to the start. The rect, rounded-rect and ellipse helpers are sequences of the basic
 * calls. Bounds come in two forms: every stored point, or the true curve extent, found from the
 * roots of each cubic's derivative, with quadratics first raised to cubics.
 */
#include "core/svg/svg_path.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Control-point offset of a quarter ellipse drawn as one cubic curve.
constexpr double kKappa = 0.5522847498307936;

// Starts at ±infinity so that the first add sets all four limits. `any` tells an empty set apart
// from a single point, which has a zero-size box.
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
        // With no points the result is nullopt rather than an infinite rectangle. A single point
        // (2, 3) gives {2, 3, 0, 0}.
        if (!any) return std::nullopt;
        return PathRect{minX, minY, maxX - minX, maxY - minY};
    }
};

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
std::vector<double> cubicExtremes(double p0, double p1, double p2, double p3) {
    // a·t² + b·t + c is one third of the cubic's derivative in one coordinate, so its roots are
    // where that coordinate peaks or turns.
    double a = -p0 + 3 * p1 - 3 * p2 + p3;
    double b = 2 * (p0 - 2 * p1 + p2);
    double c = p1 - p0;
    std::vector<double> roots;
    // Only interior parameters are kept, because the caller adds the endpoints itself.
    auto keep = [&](double t) {
        if (t > 0 && t < 1) roots.push_back(t);
    };
    // When `a` is near zero, the derivative is linear. If b is near zero too, the slope is
    // constant, so no extreme exists. For example, p = 0, 1, 2, 3 gives a = 0 and b = 0, so no
    // roots.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) keep(-c / b);
        return roots;
    }
    double discriminant = b * b - 4 * a * c;
    // A negative discriminant means the slope never reaches zero, so this coordinate is monotone
    // across the curve.
    if (discriminant < 0) return roots;
    double root = std::sqrt(discriminant);
    keep((-b + root) / (2 * a));
    keep((-b - root) / (2 * a));
    return roots;
}

// This is the cubic Bernstein form evaluated at t.
double cubicAt(double p0, double p1, double p2, double p3, double t) {
    double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

} // namespace

// Under apply, this maps (1, 0) to (cos, sin), turning the +x axis toward +y by the given angle.
AffineTransform AffineTransform::rotation(double radians) {
    double cosine = std::cos(radians);
    double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}

// Composes so that the result equals applying this transform and then n. For example,
// translation(1, 0).then(scale(2, 2)) maps (0, 0) to (2, 0).
AffineTransform AffineTransform::then(const AffineTransform& n) const {
    return {a * n.a + b * n.c,         a * n.b + b * n.d,         c * n.a + d * n.c,
            c * n.b + d * n.d,         tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

// Every moveTo starts a new subpath and allows later segments. The stored point, current point and
// subpath start are all in transformed coordinates.
void SVGPath::moveTo(PathPoint p, const AffineTransform& t) {
    PathPoint mapped = t.apply(p);
    elements_.push_back({Kind::MoveTo, {mapped}});
    hasCurrentPoint_ = true;
    current_ = subpathStart_ = mapped;
}

void SVGPath::lineTo(PathPoint p, const AffineTransform& t) {
    if (!hasCurrentPoint_) return;
    current_ = t.apply(p);
    elements_.push_back({Kind::LineTo, {current_}});
}

void SVGPath::quadTo(PathPoint control, PathPoint end, const AffineTransform& t) {
    if (!hasCurrentPoint_) return;
    current_ = t.apply(end);
    // Control and end points go through the same affine map, and affine maps commute with Bézier
    // evaluation, so the curve's shape is mapped exactly.
    elements_.push_back({Kind::QuadCurveTo, {t.apply(control), current_}});
}

void SVGPath::curveTo(PathPoint control1, PathPoint control2, PathPoint end, const AffineTransform& t) {
    if (!hasCurrentPoint_) return;
    current_ = t.apply(end);
    elements_.push_back({Kind::CurveTo, {t.apply(control1), t.apply(control2), current_}});
}

// Moves the current point back to the subpath start, so the next segment begins there. The current
// point stays set.
void SVGPath::closeSubpath() {
    if (!hasCurrentPoint_) return;
    elements_.push_back({Kind::CloseSubpath, {}});
    current_ = subpathStart_;
}

// Visits the origin, then +width, the far corner and +height. The close draws the fourth side back
// to the origin.
void SVGPath::addRect(const PathRect& r, const AffineTransform& t) {
    moveTo({r.x, r.y}, t);
    lineTo({r.x + r.width, r.y}, t);
    lineTo({r.x + r.width, r.y + r.height}, t);
    lineTo({r.x, r.y + r.height}, t);
    closeSubpath();
}

// Starts just after the top-left corner and alternates a straight edge with a cubic corner. Each
// handle is the corner size times kKappa, so a corner width of 10 gives a horizontal handle of
// about 5.52.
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

// Four quarter-ellipse cubics are drawn, starting from the rightmost point. For example, rect {0,
// 0, 20, 10} gives rx = 10 and ry = 5, and the path starts at (20, 5).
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

// The current point and subpath start are mapped too, so later appends to the copy continue from
// the mapped position.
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
        // Counts the points an element uses: 3 for a cubic, 2 for a quadratic, 0 for a close and 1
        // otherwise. Unused array slots are thus kept out of the box.
        int count = element.kind == Kind::CurveTo ? 3 : element.kind == Kind::QuadCurveTo ? 2
                    : element.kind == Kind::CloseSubpath                                  ? 0
                                                                                          : 1;
        for (int i = 0; i < count; ++i) bounds.add(element.points[static_cast<std::size_t>(i)]);
    }
    return bounds.rect();
}

// Elements store only their end points, so the current point is tracked here to give each curve
// its start.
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
                // Degree elevation: each cubic control lies two thirds of the way from an endpoint
                // toward q. For example, p0 (0, 0), q (3, 3) and p3 (6, 0) give p1 (2, 2) and p2
                // (4, 2). The peak y at t = 0.5 is 1.5, while the control-point box would reach 3.
                p1 = {p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
                p2 = {p3.x + 2.0 / 3.0 * (q.x - p3.x), p3.y + 2.0 / 3.0 * (q.y - p3.y)};
            } else {
                p1 = element.points[0];
                p2 = element.points[1];
                p3 = element.points[2];
            }
            // The start p0 was already added when it was reached, so only the end and the interior
            // extremes in x and in y are added here.
            bounds.add(p3);
            for (double t : cubicExtremes(p0.x, p1.x, p2.x, p3.x)) {
                bounds.add({cubicAt(p0.x, p1.x, p2.x, p3.x, t), cubicAt(p0.y, p1.y, p2.y, p3.y, t)});
            }
            for (double t : cubicExtremes(p0.y, p1.y, p2.y, p3.y)) {
                bounds.add({cubicAt(p0.x, p1.x, p2.x, p3.x, t), cubicAt(p0.y, p1.y, p2.y, p3.y, t)});
            }
            current = p3;
            break;
        }
        // The closing line joins points that are already in the box, so it cannot extend the
        // bounds.
        case Kind::CloseSubpath:
            current = start;
            break;
        }
    }
    return bounds.rect();
}

} // namespace qv
