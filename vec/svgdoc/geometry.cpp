#include "vec/svgdoc/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::svgdoc {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Parameters in (0, 1) where one coordinate of a cubic Bezier has a derivative of zero.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& out) {
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) out.push_back(t);
    };
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) keep(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    const double root = std::sqrt(disc);
    keep((-b + root) / (2 * a));
    keep((-b - root) / (2 * a));
}

double cubicAt(double p0, double p1, double p2, double p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

}  // namespace

Transform Transform::rotate(double degrees) {
    const double r = radians(degrees);
    const double cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

Transform Transform::skewX(double degrees) { return {1, 0, std::tan(radians(degrees)), 1, 0, 0}; }

Transform Transform::skewY(double degrees) { return {1, std::tan(radians(degrees)), 0, 1, 0, 0}; }

Transform Transform::operator*(const Transform& m) const {
    return {a * m.a + c * m.b,       b * m.a + d * m.b,       a * m.c + c * m.d,
            b * m.c + d * m.d,       a * m.e + c * m.f + e,   b * m.e + d * m.f + f};
}

std::optional<Transform> Transform::inverted() const {
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::abs(det) < 1e-300) return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Transform{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

double Transform::meanScale() const { return std::sqrt(std::abs(a * d - b * c)); }

void PathData::moveTo(Point p) { segments.push_back({PathSegment::Kind::moveTo, {p, {}, {}}}); }

void PathData::lineTo(Point p) { segments.push_back({PathSegment::Kind::lineTo, {p, {}, {}}}); }

void PathData::cubicTo(Point c1, Point c2, Point end) {
    segments.push_back({PathSegment::Kind::cubicTo, {c1, c2, end}});
}

void PathData::quadTo(Point q, Point end) {
    const Point start = currentPoint();
    const Point c1{start.x + 2.0 / 3.0 * (q.x - start.x), start.y + 2.0 / 3.0 * (q.y - start.y)};
    const Point c2{end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)};
    cubicTo(c1, c2, end);
}

void PathData::close() { segments.push_back({PathSegment::Kind::close, {}}); }

Point PathData::currentPoint() const {
    Point subpathStart{}, current{};
    for (const auto& s : segments) {
        switch (s.kind) {
            case PathSegment::Kind::moveTo:
                subpathStart = current = s.points[0];
                break;
            case PathSegment::Kind::lineTo:
                current = s.points[0];
                break;
            case PathSegment::Kind::cubicTo:
                current = s.points[2];
                break;
            case PathSegment::Kind::close:
                current = subpathStart;
                break;
        }
    }
    return current;
}

std::optional<Rect> PathData::bounds() const {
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
    Point current{};
    Point subpathStart{};
    std::vector<double> ts;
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
                ts.clear();
                cubicExtrema(current.x, c1.x, c2.x, end.x, ts);
                cubicExtrema(current.y, c1.y, c2.y, end.y, ts);
                for (double t : ts) {
                    add({cubicAt(current.x, c1.x, c2.x, end.x, t), cubicAt(current.y, c1.y, c2.y, end.y, t)});
                }
                add(end);
                current = end;
                break;
            }
            case PathSegment::Kind::close:
                current = subpathStart;
                break;
        }
    }
    if (!any) return std::nullopt;
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

PathData PathData::transformed(const Transform& t) const {
    PathData out = *this;
    for (auto& s : out.segments) {
        for (auto& p : s.points) p = t.apply(p);
    }
    return out;
}

void PathData::append(const PathData& other) {
    segments.insert(segments.end(), other.segments.begin(), other.segments.end());
}

}  // namespace qv::svgdoc
