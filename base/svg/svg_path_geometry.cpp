// Transforms, lengths, number lists and element geometry.
#include "base/svg/svg_path_geometry.h"

#include <cctype>
#include <cmath>

#include "base/svg/number_scanner.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGPathGeometry {

namespace {

// One function of a transform list; none for an unknown name or a wrong argument count.
std::optional<AffineTransform> transformFunction(std::string_view name, const std::vector<double>& args) {
    // Counts are checked before any index, so args[1] is read only when it exists. One-argument
    // scale scales both axes alike, and one-argument translate moves along x only. rotate with a
    // centre (cx, cy) turns about that point by wrapping the rotation in a pair of opposite
    // translations.
    const std::size_t n = args.size();
    if (name == "matrix" && n == 6) return AffineTransform{args[0], args[1], args[2], args[3], args[4], args[5]};
    if (name == "translate" && (n == 1 || n == 2)) return AffineTransform::translate(args[0], n == 2 ? args[1] : 0);
    if (name == "scale" && (n == 1 || n == 2)) return AffineTransform::scale(args[0], n == 2 ? args[1] : args[0]);
    if (name == "rotate" && n == 1) return AffineTransform::rotate(args[0]);
    if (name == "rotate" && n == 3) {
        return AffineTransform::translate(args[1], args[2]) * AffineTransform::rotate(args[0]) *
               AffineTransform::translate(-args[1], -args[2]);
    }
    if (name == "skewX" && n == 1) return AffineTransform::skewX(args[0]);
    if (name == "skewY" && n == 1) return AffineTransform::skewY(args[0]);
    return std::nullopt;
}

// A missing or unreadable attribute gives defaultValue.
double length(const XMLElement& element, const char* name, double defaultValue) {
    return parseCSSLength(element.attribute(name), defaultValue);
}

} // namespace

// Built once on the first call and returned by reference afterwards. std::less<> lets callers look
// names up by string_view.
const std::set<std::string, std::less<>>& shapeElementNames() {
    static const std::set<std::string, std::less<>> names = {"path",    "rect",     "circle", "ellipse",
                                                             "polygon", "polyline", "line"};
    return names;
}

const std::set<std::string, std::less<>>& nonRenderedElementNames() {
    static const std::set<std::string, std::less<>> names = {"defs",    "clipPath",       "mask",
                                                             "pattern", "linearGradient", "radialGradient"};
    return names;
}

// The result starts as the identity, so empty or blank text gives the identity rather than none.
// Each function is multiplied onto the right of the running result, in list order.
std::optional<AffineTransform> parseTransformList(std::string_view text) {
    NumberScanner in(text);
    AffineTransform result;
    while (true) {
        in.skipSeparators();
        if (in.atEnd()) break;
        std::string name;
        while (std::isalpha(static_cast<unsigned char>(in.peek()))) {
            name.push_back(in.peek());
            in.advance();
        }
        in.skipSpaces();
        if (name.empty() || in.peek() != '(') return std::nullopt;
        in.advance();
        std::vector<double> args;
        while (auto n = in.number()) args.push_back(*n);
        in.skipSpaces();
        if (in.peek() != ')') return std::nullopt;
        in.advance();
        auto function = transformFunction(name, args);
        if (!function) return std::nullopt;
        result = result * *function;
    }
    return result;
}

AffineTransform parseTransform(std::optional<std::string_view> text) {
    return text ? parseTransformList(*text).value_or(AffineTransform{}) : AffineTransform{};
}

// Absent text gives an empty list. Pieces that parseFiniteNumber rejects are dropped, so "1, x, 2"
// yields 1 and 2.
std::vector<double> parseNumberList(std::optional<std::string_view> text) {
    std::vector<double> numbers;
    if (!text) return numbers;
    for (std::string_view piece : svgtext::splitList(*text)) {
        if (auto value = svgtext::parseFiniteNumber(piece)) numbers.push_back(*value);
    }
    return numbers;
}

// Text is trimmed and lower-cased, so "12PT" reads as 12 pt, which is 16 px. Every suffix is two
// characters, which the substr relies on. The first matching suffix decides, and a bad number
// before it gives the default. Any other suffix, such as "%" or "em", fails the plain parse and
// also gives the default.
double parseCSSLength(std::optional<std::string_view> text, double defaultValue) {
    if (!text) return defaultValue;
    std::string lower = strings::toLower(strings::trim(*text));
    if (lower.empty()) return defaultValue;
    struct Unit {
        const char* suffix;
        double factor;
    };
    static const Unit units[] = {{"pt", 1.3333333333333333}, {"px", 1.0}, {"mm", 3.7795275590551185}, {"in", 96.0}};
    for (const Unit& unit : units) {
        if (std::string_view(lower).ends_with(unit.suffix)) {
            auto value = svgtext::parseFiniteNumber(strings::trim(std::string_view(lower).substr(0, lower.size() - 2)));
            return value ? *value * unit.factor : defaultValue;
        }
    }
    return svgtext::parseFiniteNumber(lower).value_or(defaultValue);
}

std::optional<SVGPath> cgPath(const XMLElement& element, const AffineTransform& transform) {
    std::string name = XMLHelpers::localName(element);
    StyleMap style = parseStyleAttribute(element.attribute("style"));
    // The own transform may come from the style attribute as well as from the attribute itself.
    AffineTransform full = parseTransform(attributeOrStyle(element, "transform", style)).then(transform);
    SVGPath path;
    // Path data is parsed untransformed and then transformed whole. The other shapes pass full to
    // each add call, so their points are transformed as they are added.
    if (name == "path") {
        auto data = element.attribute("d");
        if (!data) return std::nullopt;
        auto parsed = parseSVGPathData(*data);
        if (!parsed) return std::nullopt;
        return parsed->transformed(full);
    }
    if (name == "rect") {
        double x = length(element, "x", 0), y = length(element, "y", 0);
        double width = length(element, "width", 0), height = length(element, "height", 0);
        if (width <= 0 || height <= 0) return std::nullopt;
        // -1 marks an absent radius, so a negative value in the markup counts as absent too. One
        // given radius serves for both, and the copy happens before clamping. Example: width 40,
        // height 100, rx 30 and no ry gives ry = 30 and rx = 20.
        double rx = length(element, "rx", -1), ry = length(element, "ry", -1);
        if (rx < 0 && ry < 0) {
            rx = ry = 0;
        } else if (rx < 0) {
            rx = ry;
        } else if (ry < 0) {
            ry = rx;
        }
        rx = std::min(rx, width / 2);
        ry = std::min(ry, height / 2);
        // A radius of zero on either axis, such as rx="0" with ry="5", gives a plain rectangle.
        if (rx > 0 && ry > 0) {
            path.addRoundedRect({x, y, width, height}, rx, ry, full);
        } else {
            path.addRect({x, y, width, height}, full);
        }
        return path;
    }
    if (name == "circle") {
        double cx = length(element, "cx", 0), cy = length(element, "cy", 0), r = length(element, "r", 0);
        if (r <= 0) return std::nullopt;
        path.addEllipse({cx - r, cy - r, 2 * r, 2 * r}, full);
        return path;
    }
    if (name == "ellipse") {
        double cx = length(element, "cx", 0), cy = length(element, "cy", 0);
        double rx = length(element, "rx", 0), ry = length(element, "ry", 0);
        if (rx <= 0 || ry <= 0) return std::nullopt;
        path.addEllipse({cx - rx, cy - ry, 2 * rx, 2 * ry}, full);
        return path;
    }
    // Lines have no size check, so equal endpoints still give a path.
    if (name == "line") {
        path.moveTo({length(element, "x1", 0), length(element, "y1", 0)}, full);
        path.lineTo({length(element, "x2", 0), length(element, "y2", 0)}, full);
        return path;
    }
    if (name == "polygon" || name == "polyline") {
        std::vector<double> points = parseNumberList(element.attribute("points"));
        // Fewer than two coordinate pairs give none. An odd trailing number is ignored by the loop
        // bound.
        if (points.size() < 4) return std::nullopt;
        path.moveTo({points[0], points[1]}, full);
        for (std::size_t i = 2; i + 1 < points.size(); i += 2) path.lineTo({points[i], points[i + 1]}, full);
        if (name == "polygon") path.closeSubpath();
        return path;
    }
    return std::nullopt;
}

std::optional<PathRect> boundingBox(const XMLElement& element, const AffineTransform& transform) {
    auto path = cgPath(element, transform);
    if (!path) return std::nullopt;
    auto exact = path->pathBoundingBox();
    // When the exact bounds have zero width or height, as for a horizontal line, the control-point
    // bounds are returned instead. These may still be flat.
    if (exact && exact->width != 0 && exact->height != 0) return exact;
    return path->controlPointBoundingBox();
}

} // namespace qv::SVGPathGeometry
