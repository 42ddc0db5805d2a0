#pragma once
// Plane geometry every SVG consumer shares: points, rectangles and the affine
// transform, in the SVG matrix(a b c d e f) convention.

#include <cmath>
#include <numbers>
#include <optional>

namespace qv::geometry {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// Origin corner and size.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// Maps (x, y) to (a x + c y + e, b x + d y + f).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static AffineTransform translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotate(double degrees) {
        const double r = radians(degrees);
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static AffineTransform skewX(double degrees) { return {1, 0, std::tan(radians(degrees)), 1, 0, 0}; }
    static AffineTransform skewY(double degrees) { return {1, std::tan(radians(degrees)), 0, 1, 0, 0}; }

    // The transform that applies `inner` first, then this one.
    AffineTransform operator*(const AffineTransform& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
    }
    // This transform first, then `next`: the order in which a list of transforms is written
    // from the innermost element outwards.
    AffineTransform then(const AffineTransform& next) const { return next * *this; }
    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    std::optional<AffineTransform> inverted() const {
        const double det = a * d - b * c;
        // Below this the inverse's entries overflow.
        if (!std::isfinite(det) || std::abs(det) < 1e-300) return std::nullopt;
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return AffineTransform{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
    }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    // The factor by which lengths grow on average (square root of the determinant's magnitude).
    double meanScale() const { return std::sqrt(std::abs(a * d - b * c)); }
    bool operator==(const AffineTransform&) const = default;

private:
    static double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
};

}  // namespace qv::geometry
