#pragma once
// The fabrication shape model: a flat, paint-ordered list of shapes, each one absolute path
// with at most one solid fill and one solid stroke.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/geometry/plane.h"

namespace qv::fabrication {

using geometry::Point;

// Path commands; a curve's start is the end of the command before it.
struct Move { Point p; bool operator==(const Move&) const = default; };
struct Line { Point p; bool operator==(const Line&) const = default; };
struct Quad { Point c; Point p; bool operator==(const Quad&) const = default; };
struct Cubic { Point c1; Point c2; Point p; bool operator==(const Cubic&) const = default; };
struct Close { bool operator==(const Close&) const = default; };

using PathElement = std::variant<Move, Line, Quad, Cubic, Close>;
using FabPath = std::vector<PathElement>;

enum class FillRule { nonzero, evenodd };
enum class LineCap { butt, square, round };
enum class LineJoin { bevel, miter, round };
enum class PaintOrder { fill_then_stroke, stroke_then_fill };

struct RGB {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const RGB&) const = default;
};

struct FabFill {
    RGB color;
    double opacity = 1;
    FillRule rule = FillRule::nonzero;
};

struct FabStroke {
    RGB color;
    double opacity = 1;
    double width = 1;
    double miter_limit = 4;
    double dash_offset = 0;
    std::vector<double> dash_array;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
};

struct FabShape {
    std::string layer_id = "layer-0";
    FabPath path;
    std::optional<std::string> element_id;
    std::optional<FabStroke> stroke;
    std::optional<FabFill> fill;
    PaintOrder paint_order = PaintOrder::fill_then_stroke;
};

using ShapeList = std::vector<FabShape>;

struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// What a pass over the raw XML learns about a document.
struct SvgXmlFacts {
    std::optional<ViewBox> view_box;
    bool view_box_offset = false;
    std::size_t use_count = 0;
    std::size_t text_count = 0;
    std::vector<std::string> text_sources;
    // For each entry of text_sources, the `transform` attributes of its ancestors below the
    // root, outermost first: the markup alone would lose them.
    std::vector<std::vector<std::string>> text_ancestor_transforms;
    // Markup of the elements the carried text refers to that are drawn only by reference
    // (a textPath's path in defs, a gradient), to carry along in a defs.
    std::vector<std::string> text_references;
    std::size_t image_count = 0;
};

inline FabShape geometry_shape_clone(const FabShape& shape) { return shape; }

// The end point of a drawing or move element; nothing for a close.
std::optional<Point> element_end(const PathElement& element);

// Number of elements that are not closes.
std::size_t geometry_path_node_count(const FabPath& path);

}  // namespace qv::fabrication
