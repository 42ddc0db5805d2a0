#pragma once
// Plane geometry shared by the document tree and its consumers: points, rectangles,
// affine transforms and paths made of lines and cubic curves only.

#include <optional>
#include <vector>

namespace qv::svgdoc {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// Maps (x, y) to (a x + c y + e, b x + d y + f), the SVG matrix(a b c d e f) convention.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Transform translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Transform rotate(double degrees);
    static Transform skewX(double degrees);
    static Transform skewY(double degrees);

    // The transform that applies `inner` first, then this one.
    Transform operator*(const Transform& inner) const;
    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    std::optional<Transform> inverted() const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    // The factor by which lengths grow on average (square root of the determinant's magnitude).
    double meanScale() const;
    bool operator==(const Transform&) const = default;
};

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
