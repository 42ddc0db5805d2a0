/*
 * Resolves the painting of shapes. buildShape turns an element's geometry into a path node with
 * fill and stroke, or a bare filled outline in clip mode. paintFor maps a fill or stroke value to
 * a solid colour, a gradient or a pattern. Gradients and patterns are read across their href
 * chains, where the first element that sets an attribute wins. Each is cached per element in
 * gradients_ and patterns_, including results that came out null. Pattern content is built between
 * enter and leave, and when enter refuses, patternFor returns null without caching.
 */
#include <algorithm>
#include <cmath>

#include "base/svg/number_scanner.h"
#include "base/svg/svg_path_geometry.h"
#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {

namespace {

// A missing or unparsable value means fully opaque; a trailing % divides by 100, and the result is
// clamped, so "50%" gives 0.5 and "1.5" gives 1.
double opacityValue(std::optional<std::string_view> text) {
    if (!text) return 1;
    NumberScanner in(trimSpaces(*text));
    auto n = in.number();
    if (!n) return 1;
    return std::clamp(in.peek() == '%' ? *n / 100 : *n, 0.0, 1.0);
}

bool isGradient(const SourceElement& e) { return e.name == "linearGradient" || e.name == "radialGradient"; }

// The element and the ones it inherits from through href, without repeats.
std::vector<const SourceElement*> hrefChain(const SourceElement& start, const SourceTree& tree,
                                            bool (*sameFamily)(const SourceElement&)) {
    // The walk stops at the first missing, non-local or unresolved href, at an element of another
    // family, or at one already in the chain, so a→b→a yields [a, b].
    std::vector<const SourceElement*> chain{&start};
    const SourceElement* current = &start;
    while (const auto* href = current->attribute("href")) {
        const auto id = localReference(*href);
        const SourceElement* next = id.empty() ? nullptr : tree.findById(id);
        if (!next || !sameFamily(*next) || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        chain.push_back(next);
        current = next;
    }
    return chain;
}

const std::string* firstAttribute(const std::vector<const SourceElement*>& chain, std::string_view name,
                                  std::string_view onlyElement = {}) {
    for (const auto* e : chain) {
        // With onlyElement set, attributes on elements of another name are skipped, so a radial
        // gradient's cx is never taken from a linear gradient it inherits from.
        if (!onlyElement.empty() && e->name != onlyElement) continue;
        if (const auto* value = e->attribute(name)) return value;
    }
    return nullptr;
}

// "normal" or up to three of fill, stroke and markers; those not named follow in the order
// fill, stroke, markers. A list with anything else is invalid and means normal.
PaintOrder paintOrderOf(std::string_view value) {
    if (trimSpaces(value) == "normal") return PaintOrder::fillThenStroke;
    NumberScanner in(value);
    // An index of 3 means not named, which sorts after any named keyword; when neither is named,
    // both are 3 and fill stays first.
    std::size_t fillAt = 3, strokeAt = 3, count = 0;
    while (true) {
        in.skipSpaces();
        if (in.atEnd()) break;
        const std::size_t start = in.position();
        while (!in.atEnd() && !isSvgSpace(in.peek())) in.advance();
        const std::string_view word = value.substr(start, in.position() - start);
        if (word == "fill") fillAt = count;
        else if (word == "stroke") strokeAt = count;
        else if (word != "markers") return PaintOrder::fillThenStroke;
        ++count;
    }
    // Only the relative order of fill and stroke is kept: "stroke" alone gives stroke 0 and fill
    // 3, so the stroke is drawn first.
    return strokeAt < fillAt ? PaintOrder::strokeThenFill : PaintOrder::fillThenStroke;
}

bool hasBoxSize(const std::optional<Rect>& box) { return box && box->width > 0 && box->height > 0; }

}  // namespace

void DocumentBuilder::buildShape(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out,
                                 Mode mode) {
    // shapeGeometry returns nullopt when the element draws nothing, and then no node is made.
    auto path = shapeGeometry(element, *this);
    if (!path) return;
    const auto visibility = style.keyword("visibility", "visible");
    if (visibility == "hidden" || visibility == "collapse") return;
    PathNode node;
    node.id = std::string(element.id());
    const auto rendering = style.keyword("shape-rendering", "auto");
    node.rendering = rendering == "crispedges" || rendering == "optimizespeed" ? ShapeRendering::crispEdges
                                                                                : ShapeRendering::geometricPrecision;
    // A clip only needs the outline, so no fill paint or stroke is resolved, and clip-rule
    // replaces fill-rule.
    if (mode == Mode::clip) {
        node.fill = Fill{};
        node.fill->rule = style.keyword("clip-rule") == "evenodd" ? FillRule::evenOdd : FillRule::nonZero;
    } else {
        node.fill = fillFor(style, *path, mode);
        node.stroke = strokeFor(style, *path);
        // Outside clip mode, a shape with neither a fill nor a stroke adds no node; in clip mode,
        // the node is always kept.
        if (!node.fill && !node.stroke) return;
        node.paintOrder = paintOrderOf(style.get("paint-order", "normal"));
    }
    node.data = std::move(*path);
    out.push_back(Node{std::move(node)});
}

std::optional<Fill> DocumentBuilder::fillFor(const ComputedStyle& style, const PathData& path, Mode) {
    // A missing fill means black, while "none" yields no fill.
    auto paint = paintFor(style.get("fill", "black"), style, path);
    if (!paint) return std::nullopt;
    Fill fill;
    fill.paint = std::move(*paint);
    fill.opacity = opacityValue(style.get("fill-opacity"));
    fill.rule = style.keyword("fill-rule") == "evenodd" ? FillRule::evenOdd : FillRule::nonZero;
    return fill;
}

std::optional<Stroke> DocumentBuilder::strokeFor(const ComputedStyle& style, const PathData& path) {
    auto paint = paintFor(style.get("stroke", "none"), style, path);
    if (!paint) return std::nullopt;
    Stroke stroke;
    // The width resolves along the diagonal axis, defaulting to 1; a zero, negative or NaN width
    // drops the whole stroke.
    stroke.width = lengths_.resolve(style.get("stroke-width"), Axis::diagonal, 1);
    if (!(stroke.width > 0)) return std::nullopt;
    stroke.paint = std::move(*paint);
    stroke.opacity = opacityValue(style.get("stroke-opacity"));
    const auto cap = style.keyword("stroke-linecap", "butt");
    stroke.cap = cap == "round" ? LineCap::round : cap == "square" ? LineCap::square : LineCap::butt;
    const auto join = style.keyword("stroke-linejoin", "miter");
    stroke.join = join == "round" ? LineJoin::round : join == "bevel" ? LineJoin::bevel : LineJoin::miter;
    if (auto limit = style.get("stroke-miterlimit")) {
        // An unparsable limit, or one below 1, leaves the Stroke default in place.
        if (auto value = parseNumber(*limit); value && *value >= 1) stroke.miterLimit = *value;
    }
    if (auto dashes = style.get("stroke-dasharray"); dashes && *dashes != "none") {
        if (auto list = parseLengthList(*dashes)) {
            double total = 0;
            bool valid = true;
            for (const auto& item : *list) {
                const double v = lengths_.resolve(item, Axis::diagonal);
                if (v < 0) valid = false;
                total += v;
                stroke.dashes.push_back(v);
            }
            // A negative entry or a zero total clears the list, which leaves the stroke solid.
            if (!valid || !(total > 0)) stroke.dashes.clear();
            // An odd-length list is repeated once to make it even: [5, 3, 2] becomes [5, 3, 2, 5,
            // 3, 2].
            if (stroke.dashes.size() % 2 == 1) {
                const auto copy = stroke.dashes;
                stroke.dashes.insert(stroke.dashes.end(), copy.begin(), copy.end());
            }
        }
        // The offset is read only when a dash array other than none is present.
        stroke.dashOffset = lengths_.resolve(style.get("stroke-dashoffset"), Axis::diagonal, 0);
    }
    return stroke;
}

std::optional<Paint> DocumentBuilder::paintFor(std::string_view value, const ComputedStyle& style,
                                               const PathData& path) {
    value = trimSpaces(value);
    if (value.empty() || value == "none") return std::nullopt;
    // For "url(#g) red", the server is looked up from "url(#g)" and "red" is kept as the fallback;
    // without a ')' the whole value is passed as the reference and there is no fallback.
    if (value.starts_with("url(")) {
        const auto close = value.find(')');
        const auto fallback = close == std::string_view::npos ? std::string_view{} : trimSpaces(value.substr(close + 1));
        const SourceElement* server = referenced(value.substr(0, close == std::string_view::npos ? value.size() : close + 1));
        if (server && isGradient(*server)) {
            auto gradient = gradientFor(*server);
            if (!gradient) return std::nullopt;
            // A radial gradient whose radius is not positive, or a linear one whose end points
            // coincide, has no direction to vary along.
            const bool degenerate = gradient->radial ? !(gradient->r > 0)
                                                     : gradient->x1 == gradient->x2 && gradient->y1 == gradient->y2;
            if (degenerate || gradient->stops.size() == 1) {
                // stops.back() is safe here because gradientFor returns null rather than a
                // gradient without stops.
                return Paint{gradient->stops.back().color, nullptr, nullptr};
            }
            // Bounding-box units need a path with area; in this case, and when the server yields
            // null, the fallback is not tried.
            if (gradient->units == Units::objectBoundingBox && !hasBoxSize(path.bounds())) return std::nullopt;
            return Paint{{}, std::move(gradient), nullptr};
        }
        if (server && server->name == "pattern") {
            auto pattern = patternFor(*server);
            if (!pattern) return std::nullopt;
            if (pattern->units == Units::objectBoundingBox && !hasBoxSize(path.bounds())) return std::nullopt;
            return Paint{{}, nullptr, std::move(pattern)};
        }
        // The fallback is used only when the reference resolves to nothing, or to an element that
        // is neither a gradient nor a pattern.
        if (!fallback.empty()) return paintFor(fallback, style, path);
        return std::nullopt;
    }
    if (value == "currentColor" || value == "currentcolor") {
        // An unparsable color property gives a default-constructed Color rather than no paint.
        return Paint{parseCSSColor(style.get("color", "black")).value_or(Color{}), nullptr, nullptr};
    }
    auto color = parseCSSColor(value);
    if (!color) return std::nullopt;
    return Paint{*color, nullptr, nullptr};
}

std::shared_ptr<const Gradient> DocumentBuilder::gradientFor(const SourceElement& element) {
    if (const auto it = gradients_.find(&element); it != gradients_.end()) return it->second;
    const auto chain = hrefChain(element, tree_, isGradient);
    auto gradient = std::make_shared<Gradient>();
    gradient->id = std::string(element.id());
    gradient->radial = element.name == "radialGradient";
    if (const auto* units = firstAttribute(chain, "gradientUnits")) {
        gradient->units = *units == "userSpaceOnUse" ? Units::userSpaceOnUse : Units::objectBoundingBox;
    }
    if (const auto* transform = firstAttribute(chain, "gradientTransform")) {
        // An unparsable transform list falls back to the identity.
        gradient->transform = SVGPathGeometry::parseTransformList(*transform).value_or(Transform{});
    }
    if (const auto* spread = firstAttribute(chain, "spreadMethod")) {
        // Any value other than reflect or repeat means pad.
        gradient->spread = *spread == "reflect" ? SpreadMethod::reflect
                           : *spread == "repeat" ? SpreadMethod::repeat
                                                 : SpreadMethod::pad;
    }
    const bool boxUnits = gradient->units == Units::objectBoundingBox;
    // In box units, a percentage is divided by 100 and any other length is taken as its bare
    // number, so x2="50%" gives 0.5; a missing value gives fraction. In user space, a missing
    // value becomes fraction × the viewport size on that axis, so a missing cx with viewport width
    // 200 is 100.
    auto coordinate = [&](std::string_view name, std::string_view family, Axis axis, double fraction) {
        const auto* text = firstAttribute(chain, name, family);
        if (boxUnits) {
            const auto length = text ? parseLength(*text) : std::nullopt;
            if (!length) return fraction;
            return length->unit == Length::Unit::percent ? length->value / 100 : length->value;
        }
        const double base = axis == Axis::x ? lengths_.viewportWidth
                            : axis == Axis::y ? lengths_.viewportHeight
                                              : lengths_.resolve(Length{100, Length::Unit::percent}, Axis::diagonal);
        return lengths_.resolve(text ? std::optional<std::string_view>(*text) : std::nullopt, axis, fraction * base);
    };
    if (gradient->radial) {
        gradient->cx = coordinate("cx", "radialGradient", Axis::x, 0.5);
        gradient->cy = coordinate("cy", "radialGradient", Axis::y, 0.5);
        gradient->r = coordinate("r", "radialGradient", Axis::diagonal, 0.5);
        // A focus left unset across the whole chain takes the centre, not the 0.5 default.
        gradient->fx = firstAttribute(chain, "fx", "radialGradient") ? coordinate("fx", "radialGradient", Axis::x, 0.5)
                                                                     : gradient->cx;
        gradient->fy = firstAttribute(chain, "fy", "radialGradient") ? coordinate("fy", "radialGradient", Axis::y, 0.5)
                                                                     : gradient->cy;
        gradient->fr = coordinate("fr", "radialGradient", Axis::diagonal, 0);
    } else {
        gradient->x1 = coordinate("x1", "linearGradient", Axis::x, 0);
        gradient->y1 = coordinate("y1", "linearGradient", Axis::y, 0);
        gradient->x2 = coordinate("x2", "linearGradient", Axis::x, 1);
        gradient->y2 = coordinate("y2", "linearGradient", Axis::y, 0);
    }
    // Stops come from the first element in the chain that has any, so stops on a referencing
    // gradient override the inherited ones entirely.
    for (const auto* source : chain) {
        double previous = 0;
        for (const auto* stop : source->childElements()) {
            if (stop->name != "stop") continue;
            const ComputedStyle& stopStyle = styleInPlace(*stop);
            double offset = 0;
            if (const auto* text = stop->attribute("offset")) {
                NumberScanner in(trimSpaces(*text));
                if (auto n = in.number()) offset = in.peek() == '%' ? *n / 100 : *n;
            }
            // Offsets are clamped to [0, 1] and never decrease within one element: 0.6 followed by
            // 0.3 becomes 0.6, 0.6.
            offset = std::max(previous, std::clamp(offset, 0.0, 1.0));
            previous = offset;
            const auto colorText = stopStyle.get("stop-color", "black");
            Color color = colorText == "currentColor" ? parseCSSColor(stopStyle.get("color", "black")).value_or(Color{})
                                                      : parseCSSColor(colorText).value_or(Color{});
            // stop-opacity scales the colour's own alpha, so a half-transparent colour with
            // stop-opacity 0.5 ends at a quarter.
            color.alpha *= opacityValue(stopStyle.get("stop-opacity"));
            gradient->stops.push_back({offset, color});
        }
        if (!gradient->stops.empty()) break;
    }
    std::shared_ptr<const Gradient> result;
    // A gradient without stops is cached as null, so each later lookup of it paints nothing.
    if (!gradient->stops.empty()) result = std::move(gradient);
    gradients_.emplace(&element, result);
    return result;
}

std::shared_ptr<const Pattern> DocumentBuilder::patternFor(const SourceElement& element) {
    if (const auto it = patterns_.find(&element); it != patterns_.end()) return it->second;
    // A refused entry returns before anything is cached, so a later lookup from outside the loop
    // can still build this pattern.
    if (!enter(element)) return nullptr;
    const auto chain = hrefChain(element, tree_, [](const SourceElement& e) { return e.name == "pattern"; });
    auto pattern = std::make_shared<Pattern>();
    pattern->id = std::string(element.id());
    if (const auto* units = firstAttribute(chain, "patternUnits")) {
        // Any patternUnits value other than userSpaceOnUse means box units; for
        // patternContentUnits it is the reverse.
        pattern->units = *units == "userSpaceOnUse" ? Units::userSpaceOnUse : Units::objectBoundingBox;
    }
    if (const auto* units = firstAttribute(chain, "patternContentUnits")) {
        pattern->contentUnits = *units == "objectBoundingBox" ? Units::objectBoundingBox : Units::userSpaceOnUse;
    }
    if (const auto* transform = firstAttribute(chain, "patternTransform")) {
        pattern->transform = SVGPathGeometry::parseTransformList(*transform).value_or(Transform{});
    }
    if (const auto* viewBox = firstAttribute(chain, "viewBox")) pattern->viewBox = parseViewBox(*viewBox);
    if (const auto* par = firstAttribute(chain, "preserveAspectRatio")) {
        pattern->preserveAspectRatio = parsePreserveAspectRatio(*par);
    }
    // A missing or unparsable coordinate is 0. In box units a percentage becomes a fraction, and
    // everything else resolves against the current viewport.
    auto coordinate = [&](std::string_view name, Axis axis) {
        const auto* text = firstAttribute(chain, name);
        if (!text) return 0.0;
        const auto length = parseLength(*text);
        if (!length) return 0.0;
        if (pattern->units == Units::objectBoundingBox && length->unit == Length::Unit::percent) {
            return length->value / 100;
        }
        return lengths_.resolve(*length, axis);
    };
    pattern->rect = {coordinate("x", Axis::x), coordinate("y", Axis::y), coordinate("width", Axis::x),
                     coordinate("height", Axis::y)};
    std::shared_ptr<const Pattern> result;
    // The default size of 0 means a pattern without a positive width and height is cached as null.
    if (pattern->rect.width > 0 && pattern->rect.height > 0) {
        for (const auto* source : chain) {
            if (source->childElements().empty()) continue;
            auto content = std::make_shared<Group>();
            // Content comes from the first chain element with child elements and is built with
            // that element's in-place style, as ordinary content.
            buildChildren(*source, styleInPlace(*source), content->children, Mode::normal);
            pattern->content = std::move(content);
            break;
        }
        if (pattern->content) result = std::move(pattern);
    }
    // leave is reached on every path after a successful enter, including when the pattern comes
    // out null.
    leave(element);
    patterns_.emplace(&element, result);
    return result;
}

}  // namespace qv::svgdoc
