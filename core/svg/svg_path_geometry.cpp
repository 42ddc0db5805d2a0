// Transforms, lengths, number lists and element geometry.
#include "core/svg/svg_path_geometry.h"

#include <cmath>
#include <numbers>

#include "core/regex/regex.h"
#include "core/svg/text_utils.h"
#include "core/svg/xml_helpers.h"

namespace qv::SVGPathGeometry {

namespace {

// Matches a run of letters, optional whitespace, then a parenthesised argument list with no ')'
// inside, so nested or unclosed parentheses end or skip a function.
const Regex& transformPattern() {
    static const Regex pattern(R"(([A-Za-z]+)\s*\(([^)]*)\))");
    return pattern;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Takes the already lower-cased function name, which is why the skew cases compare against "skewx"
// and "skewy". Any unknown name, or too few arguments, gives the default transform that
// parseTransform also starts from, so that function is ignored rather than failing.
AffineTransform transformFunction(const std::string& name, const std::vector<double>& args) {
    if (name == "matrix") {
        if (args.size() < 6) return {};
        return {args[0], args[1], args[2], args[3], args[4], args[5]};
    }
    if (args.empty()) return {};
    // A missing second argument is 0 for translate and repeats the first for scale, so "scale(2)"
    // scales both axes by 2.
    if (name == "translate") return AffineTransform::translation(args[0], args.size() > 1 ? args[1] : 0);
    if (name == "scale") return AffineTransform::scale(args[0], args.size() > 1 ? args[1] : args[0]);
    if (name == "rotate") {
        AffineTransform rotation = AffineTransform::rotation(radians(args[0]));
        // With one or two arguments the rotation is about the origin; a lone second argument is
        // ignored, because a centre needs both cx and cy.
        if (args.size() < 3) return rotation;
        // Moves the centre to the origin, rotates there, then moves it back, which gives a
        // rotation about (cx, cy).
        return AffineTransform::translation(-args[1], -args[2])
            .then(rotation)
            .then(AffineTransform::translation(args[1], args[2]));
    }
    if (name == "skewx") return {1, 0, std::tan(radians(args[0])), 1, 0, 0};
    if (name == "skewy") return {1, std::tan(radians(args[0])), 0, 1, 0, 0};
    return {};
}

double length(const XMLElement& element, const char* name, double defaultValue) {
    return parseCSSLength(element.attribute(name), defaultValue);
}

} // namespace

// Both sets use std::less<> so callers can look up a string_view without building a std::string.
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

AffineTransform parseTransform(std::optional<std::string_view> text) {
    AffineTransform result;
    // A missing or all-whitespace attribute gives the starting transform unchanged.
    if (!text || svgtext::trim(*text).empty()) return result;
    for (const RegexMatch& match : transformPattern().findAll(*text)) {
        AffineTransform function = transformFunction(svgtext::toLower(match.group(1)), parseNumberList(match.group(2)));
        // Each new function goes in front of the running result through `then`. For "translate(10)
        // scale(2)" the result is scale.then(translate), the same order the rotate-about-centre
        // case builds.
        result = function.then(result);
    }
    return result;
}

// Splits on whitespace and commas and drops empty pieces, so "1,, 2" gives [1, 2].
std::vector<double> parseNumberList(std::optional<std::string_view> text) {
    std::vector<double> numbers;
    if (!text) return numbers;
    for (std::string_view piece : svgtext::split(*text, " \t\r\n,")) {
        std::string_view trimmed = svgtext::trim(piece);
        if (trimmed.empty()) continue;
        // A piece that does not parse as a finite number is skipped silently, so "1,x,2" also
        // gives [1, 2].
        if (auto value = svgtext::parseFiniteNumber(trimmed)) numbers.push_back(*value);
    }
    return numbers;
}

// Only the four listed two-letter suffixes are converted. Any other text must parse as a bare
// number, so "50%" or "2em" falls back to the default.
double parseCSSLength(std::optional<std::string_view> text, double defaultValue) {
    if (!text) return defaultValue;
    std::string lower = svgtext::toLower(svgtext::trim(*text));
    if (lower.empty()) return defaultValue;
    struct Unit {
        const char* suffix;
        double factor;
    };
    static const Unit units[] = {{"pt", 1.3333333333333333}, {"px", 1.0}, {"mm", 3.7795275590551185}, {"in", 96.0}};
    for (const Unit& unit : units) {
        if (std::string_view(lower).ends_with(unit.suffix)) {
            // The number is the text before the two-letter suffix, trimmed, so "3 pt" gives 3 ×
            // 1.333… = 4 and "1in" gives 96. If that number does not parse, the default is
            // returned without trying another unit.
            auto value = svgtext::parseFiniteNumber(svgtext::trim(std::string_view(lower).substr(0, lower.size() - 2)));
            return value ? *value * unit.factor : defaultValue;
        }
    }
    return svgtext::parseFiniteNumber(lower).value_or(defaultValue);
}

std::optional<SVGPath> cgPath(const XMLElement& element, const AffineTransform& transform) {
    std::string name = XMLHelpers::localName(element);
    StyleMap style = parseStyleAttribute(element.attribute("style"));
    // The element's own transform is applied before the caller's, so the caller passes the
    // transform of the enclosing groups.
    AffineTransform full = parseTransform(attributeOrStyle(element, "transform", style)).then(transform);
    SVGPath path;
    if (name == "path") {
        auto data = element.attribute("d");
        // A path without "d", or with data that does not parse, gives no geometry.
        if (!data) return std::nullopt;
        auto parsed = parseSVGPathData(*data);
        if (!parsed) return std::nullopt;
        return parsed->transformed(full);
    }
    if (name == "rect") {
        double x = length(element, "x", 0), y = length(element, "y", 0);
        double width = length(element, "width", 0), height = length(element, "height", 0);
        if (width <= 0 || height <= 0) return std::nullopt;
        // -1 marks a radius as absent. A negative value in the markup is treated the same way, so
        // a single given radius is copied to the other axis.
        double rx = length(element, "rx", -1), ry = length(element, "ry", -1);
        if (rx < 0 && ry < 0) {
            rx = ry = 0;
        } else if (rx < 0) {
            rx = ry;
        } else if (ry < 0) {
            ry = rx;
        }
        // Radii are clamped to half the side. For example width 10, height 4, rx 8 and no ry gives
        // ry 8, then rx 5 and ry 2.
        rx = std::min(rx, width / 2);
        ry = std::min(ry, height / 2);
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
    // A line always yields a path, even with zero length or all attributes missing.
    if (name == "line") {
        path.moveTo({length(element, "x1", 0), length(element, "y1", 0)}, full);
        path.lineTo({length(element, "x2", 0), length(element, "y2", 0)}, full);
        return path;
    }
    if (name == "polygon" || name == "polyline") {
        std::vector<double> points = parseNumberList(element.attribute("points"));
        if (points.size() < 4) return std::nullopt;
        path.moveTo({points[0], points[1]}, full);
        // Numbers are read as x,y pairs; an odd trailing number is ignored. Fewer than four
        // numbers (two points) was already rejected.
        for (std::size_t i = 2; i + 1 < points.size(); i += 2) path.lineTo({points[i], points[i + 1]}, full);
        if (name == "polygon") path.closeSubpath();
        return path;
    }
    // Element names outside the shape list give no geometry.
    return std::nullopt;
}

std::optional<PathRect> boundingBox(const XMLElement& element, const AffineTransform& transform) {
    auto path = cgPath(element, transform);
    if (!path) return std::nullopt;
    auto exact = path->pathBoundingBox();
    // A horizontal or vertical line has a zero-width or zero-height exact box, so it falls back to
    // the control-point box instead.
    if (exact && exact->width != 0 && exact->height != 0) return exact;
    return path->controlPointBoundingBox();
}

} // namespace qv::SVGPathGeometry
