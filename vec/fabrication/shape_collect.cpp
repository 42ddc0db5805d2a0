/*
 * Turns a parsed SVG document tree into the flat fabrication shape list. Groups are walked depth
 * first, with opacities multiplied and transforms composed down the tree, and every path is mapped
 * to absolute document coordinates. Each path node yields at most one shape, whose solid fill and
 * stroke come from its paints; a gradient counts as the colour of its first stop, and a pattern as
 * no paint. A document read without text is parsed as XML first, has its text elements removed and
 * is serialized for the tree parser; otherwise the text goes straight to the tree parser.
 */
#include "vec/fabrication/shape_collect.h"

#include <algorithm>
#include <cmath>

#include "base/svg/xml_document.h"

namespace qv::fabrication {
namespace {

struct PaintColor {
    RGB color;
    double opacity = 1;
};

// A pattern is checked first, so it yields no colour even when a gradient is also set. A gradient
// with no stops yields no colour as well, and its paint is dropped.
std::optional<PaintColor> paint_color(const svgdoc::Paint& paint) {
    if (paint.pattern) return std::nullopt;
    if (paint.gradient) {
        if (paint.gradient->stops.empty()) return std::nullopt;
        const auto& c = paint.gradient->stops.front().color;
        return PaintColor{{c.red, c.green, c.blue}, c.alpha};
    }
    return PaintColor{{paint.color.red, paint.color.green, paint.color.blue}, paint.color.alpha};
}

// The switch emits only moves, lines, cubics and closes, so no quadratic element comes from here.
// A path with no segments, or with any non-finite mapped coordinate, is rejected whole rather than
// kept in part.
std::optional<FabPath> absolute_path(const svgdoc::PathData& data, const svgdoc::Transform& t) {
    FabPath path;
    path.reserve(data.segments.size());
    auto map = [&](Point p) { return t.apply(p); };
    for (const auto& s : data.segments) {
        using K = svgdoc::PathSegment::Kind;
        switch (s.kind) {
        case K::moveTo: path.push_back(Move{map(s.points[0])}); break;
        case K::lineTo: path.push_back(Line{map(s.points[0])}); break;
        case K::cubicTo: path.push_back(Cubic{map(s.points[0]), map(s.points[1]), map(s.points[2])}); break;
        case K::close: path.push_back(Close{}); break;
        }
    }
    if (path.empty()) return std::nullopt;
    for (const auto& e : path) {
        bool finite = true;
        std::visit(
            [&](const auto& el) {
                // The requires-expressions test which members each element type has, so one lambda
                // checks end points, quad controls and cubic controls; Close has no points and
                // always passes.
                if constexpr (requires { el.p; }) finite &= std::isfinite(el.p.x) && std::isfinite(el.p.y);
                if constexpr (requires { el.c; }) finite &= std::isfinite(el.c.x) && std::isfinite(el.c.y);
                if constexpr (requires { el.c1; })
                    finite &= std::isfinite(el.c1.x) && std::isfinite(el.c1.y) && std::isfinite(el.c2.x) &&
                              std::isfinite(el.c2.y);
            },
            e);
        if (!finite) return std::nullopt;
    }
    return path;
}

void collect_path(const svgdoc::PathNode& node, const std::string& id, const std::string& element_id,
                  ShapeList& out, double opacity, const svgdoc::Transform& t) {
    auto path = absolute_path(node.data, t);
    if (!path) return;
    FabShape shape;
    // Paths outside any named container fall into layer-0; the node's own id takes precedence over
    // the id of an enclosing shape group.
    shape.layer_id = id.empty() ? "layer-0" : id;
    shape.path = std::move(*path);
    if (!node.id.empty())
        shape.element_id = node.id;
    else if (!element_id.empty())
        shape.element_id = element_id;
    if (node.fill) {
        if (auto paint = paint_color(node.fill->paint)) {
            // Effective opacity is the product of the group, fill and paint alphas: 0.5 × 0.8 × 1
            // gives 0.4. A result of 0.0001 or less drops the fill as invisible.
            const double o = opacity * node.fill->opacity * paint->opacity;
            if (o > 0.0001)
                shape.fill = FabFill{paint->color, o,
                                     node.fill->rule == svgdoc::FillRule::evenOdd ? FillRule::evenodd : FillRule::nonzero};
        }
    }
    if (node.stroke) {
        const auto& s = *node.stroke;
        // Widths scale by the square root of the transform's absolute determinant, the geometric
        // mean of its axis scales: scale(2, 8) gives 4, so a width of 1.5 becomes 6. The floor
        // avoids a zero scale under a singular transform.
        const double scale = std::max(std::sqrt(std::fabs(t.a * t.d - t.b * t.c)), 0.000001);
        auto paint = paint_color(s.paint);
        const double width = s.width * scale;
        if (paint) {
            const double o = opacity * s.opacity * paint->opacity;
            if (width > 0.000001 && std::isfinite(width) && o > 0.0001) {
                FabStroke stroke;
                stroke.color = paint->color;
                stroke.opacity = o;
                stroke.width = width;
                stroke.miter_limit = std::max(s.miterLimit, 1.0);
                stroke.dash_offset = s.dashOffset * scale;
                for (double d : s.dashes) stroke.dash_array.push_back(d * scale);
                stroke.cap = s.cap == svgdoc::LineCap::round    ? LineCap::round
                             : s.cap == svgdoc::LineCap::square ? LineCap::square
                                                                : LineCap::butt;
                stroke.join = s.join == svgdoc::LineJoin::round   ? LineJoin::round
                              : s.join == svgdoc::LineJoin::bevel ? LineJoin::bevel
                                                                  : LineJoin::miter;
                shape.stroke = std::move(stroke);
            }
        }
    }
    // A path left with no visible fill and no visible stroke adds nothing.
    if (!shape.fill && !shape.stroke) return;
    if (node.paintOrder == svgdoc::PaintOrder::strokeThenFill) shape.paint_order = PaintOrder::stroke_then_fill;
    out.push_back(std::move(shape));
}

}  // namespace

void svg_collect_shapes(const svgdoc::Group& group, const std::string& inherited_id, ShapeList& out,
                        double parent_opacity, const svgdoc::Transform& to_document,
                        const std::string& element_id) {
    // A group whose opacity is 0.0001 or less is skipped together with all its descendants; a NaN
    // opacity also fails the test.
    const double opacity = std::clamp(parent_opacity * group.opacity, 0.0, 1.0);
    if (!(opacity > 0.0001)) return;
    const bool named = !group.id.empty();
    const std::string& id = named && group.container ? group.id : inherited_id;
    const std::string& own_element_id = named && !group.container ? group.id : element_id;
    const svgdoc::Transform t = to_document * group.transform;
    for (const auto& child : group.children) {
        // Child contents that are neither groups nor paths are ignored.
        if (const auto* g = std::get_if<svgdoc::Group>(&child.content))
            svg_collect_shapes(*g, id, out, opacity, t, own_element_id);
        else if (const auto* p = std::get_if<svgdoc::PathNode>(&child.content))
            collect_path(*p, id, own_element_id, out, opacity, t);
    }
}

ShapeList svg_collect_tree_shapes(const ReadDocument& document) {
    ShapeList shapes;
    // The root starts with no layer id, full opacity and a default-constructed transform.
    svg_collect_shapes(document.tree.root, "", shapes, 1.0, {});
    return shapes;
}

namespace {

// Takes the text elements out. True when it removed any.
bool remove_text_elements(const XMLElement& element) {
    bool removed = false;
    // A text element is removed whole, so nothing inside it is searched.
    for (auto child : element.childElements()) {
        if (child.localName() == "text") {
            child.remove();
            removed = true;
            continue;
        }
        removed |= remove_text_elements(child);
    }
    return removed;
}

}  // namespace

ReadDocument read_svg_document(std::string_view svg_text, bool include_text, const svgdoc::ParseOptions& options) {
    ReadDocument read;
    // When the markup holds no text element, or the XML parser rejects it, the original text goes
    // to the tree parser unchanged, and that parser's error is the one reported.
    if (!include_text) {
        try {
            XMLDocument xml = XMLDocument::parse(svg_text);
            if (xml.root() && remove_text_elements(xml.root())) {
                read.tree = svgdoc::parseDocument(xml.serializeRoot(), options);
                return read;
            }
        } catch (const XMLParseError&) {
            // the tree parser gives the description of what is wrong
        }
    }
    read.tree = svgdoc::parseDocument(svg_text, options);
    return read;
}

}  // namespace qv::fabrication
