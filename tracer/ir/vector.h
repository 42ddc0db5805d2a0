#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "clustering/color.h"
#include "clustering/numeric/bezier_fit.h"
#include "clustering/point.h"

namespace qv::tracer {

using clustering::Color;
using clustering::PointF64;
using clustering::numeric::CubicBezier;

// One fitted outline: a polyline, or cubic curves.
struct FittedGeom {
    struct Polyline {
        std::vector<PointF64> points;
        friend bool operator==(const Polyline&, const Polyline&) = default;
    };
    struct Curves {
        std::vector<CubicBezier> curves;
        friend bool operator==(const Curves&, const Curves&) = default;
    };
    std::variant<Polyline, Curves> geom;
    friend bool operator==(const FittedGeom&, const FittedGeom&) = default;

    // MoveTo, LineTo/CubicTo ..., Close; an outline with nothing to draw gives no commands.
    struct SubPath into_closed_subpath() const;
};

struct PathCmd {
    enum class Kind { MoveTo, LineTo, CubicTo, Close };
    Kind kind = Kind::Close;
    // MoveTo/LineTo use p[0]; CubicTo holds control 1, control 2, end point.
    std::array<PointF64, 3> p{};

    static PathCmd move_to(PointF64 a) { return {Kind::MoveTo, {a, {}, {}}}; }
    static PathCmd line_to(PointF64 a) { return {Kind::LineTo, {a, {}, {}}}; }
    static PathCmd cubic_to(PointF64 c1, PointF64 c2, PointF64 e) { return {Kind::CubicTo, {c1, c2, e}}; }
    static PathCmd close() { return {Kind::Close, {}}; }
    friend bool operator==(const PathCmd&, const PathCmd&) = default;
};

// One closed outline.
struct SubPath {
    std::vector<PathCmd> cmds;
    friend bool operator==(const SubPath&, const SubPath&) = default;
};

struct MultiPath {
    std::vector<SubPath> subpaths;

    // Sub-paths without commands are dropped.
    void push(SubPath sub);
    bool is_empty() const;
};

// One filled SVG path.
struct Shape {
    MultiPath paths;
    Color color;
};

struct VectorDocument {
    std::vector<Shape> shapes;
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace qv::tracer
