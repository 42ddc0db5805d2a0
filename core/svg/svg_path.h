#pragma once
// A plain 2-D path (moves, lines, quadratic and cubic Béziers, closes) in user units,
// with the affine transforms that place it.

#include <array>
#include <optional>
#include <vector>

namespace qv {

struct PathPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PathPoint&) const = default;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);

    PathPoint apply(PathPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // This transform first, then `next`.
    AffineTransform then(const AffineTransform& next) const;
    bool operator==(const AffineTransform&) const = default;
};

// Origin corner and size.
struct PathRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const PathRect&) const = default;
};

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
