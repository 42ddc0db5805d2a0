// Reading an SVG for the SwiftUI writers: paint inherited down the tree, transforms composed,
// every visible basic shape collected as a path with its resolved fill and stroke.
#include "engine/export/swiftui_paths_p.h"

#include <algorithm>
#include <cmath>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter::internal {

namespace {

// The paint state passed down the document tree, with its values at the root.
struct InheritedPaint {
    // Unset until some element names a fill; layerStyle then falls back to black.
    std::optional<std::string> fill;
    double fillOpacity = 1;
    std::optional<std::string> fillRule;  // lower case
    std::optional<std::string> stroke;
    double strokeOpacity = 1;
    // Starts at 1 and is replaced, not multiplied, by each element that sets a non-negative width.
    double strokeWidth = 1;
    std::optional<std::string> strokeLineCap;   // lower case
    std::optional<std::string> strokeLineJoin;  // lower case
    double opacity = 1;                         // product of the element's and its ancestors'
    // The id of the nearest enclosing g element with a non-empty id, the element itself included;
    // ids of other elements are not used.
    std::optional<std::string> layerName;
};

// A plain decimal number clamped to 0..1, else the fallback (percentages are not numbers here).
double fraction(const std::string& text, double fallback) {
    // Text that does not parse as a finite number gives the fallback: "50%" keeps the inherited
    // value, while "1.5" becomes 1.
    const auto value = svgtext::parseFiniteNumber(strings::trim(text));
    return value ? std::clamp(*value, 0.0, 1.0) : fallback;
}

std::optional<SwiftUIColorSpec> resolveColorSpec(const std::optional<std::string>& value,
                                                 double effectiveOpacity, bool forceCurrentColor) {
    if (!value)
        return std::nullopt;
    const std::string trimmed(strings::trim(*value));
    if (trimmed.empty())
        return std::nullopt;
    const std::string lowered = strings::toLower(trimmed);
    // Paint that draws nothing, or a url( reference such as a gradient, gives no colour, so the
    // shape gets no fill or stroke from it.
    if (lowered == "none" || lowered == "transparent" || lowered.starts_with("url("))
        return std::nullopt;
    // forceCurrentColor turns every other colour, parsed or not, into the primary colour, keeping
    // only the opacity.
    if (lowered == "currentcolor" || forceCurrentColor) {
        return SwiftUIColorSpec{SwiftUIColorSpec::Kind::currentColor, 0, 0, 0, effectiveOpacity};
    }
    const auto rgb = ColorUtils::parseSolidColor(trimmed);
    if (!rgb)
        return std::nullopt;
    // Channels are scaled from 0..255 to fractions: #FF8000 gives 1, about 0.502 and 0.
    return SwiftUIColorSpec{SwiftUIColorSpec::Kind::srgb, rgb->red / 255.0, rgb->green / 255.0,
                            rgb->blue / 255.0, effectiveOpacity};
}

// Takes q by value and returns the copy, so a child's changes never reach its siblings or parent.
// Each property is read from the attribute or the style map; one the element does not set keeps
// the inherited value.
InheritedPaint updatedPaint(const XMLElement& element, const SVGPathGeometry::StyleMap& style,
                            InheritedPaint q) {
    const auto read = [&](std::string_view name) {
        return SVGPathGeometry::attributeOrStyle(element, name, style);
    };
    if (XMLHelpers::localName(element) == "g") {
        if (const auto id = element.attribute("id"); id && !id->empty())
            q.layerName = *id;
    }
    // The raw text is kept, "none" included; it is resolved to a colour only when a shape reaches
    // layerStyle.
    if (auto fill = read("fill"))
        q.fill = std::move(fill);
    if (const auto value = read("fill-opacity"))
        q.fillOpacity = fraction(*value, q.fillOpacity);
    if (const auto value = read("fill-rule"))
        q.fillRule = strings::toLower(*value);
    if (auto stroke = read("stroke"))
        q.stroke = std::move(stroke);
    if (const auto value = read("stroke-opacity"))
        q.strokeOpacity = fraction(*value, q.strokeOpacity);
    // The inherited width is the parse fallback, and a negative result is ignored, leaving the
    // inherited width in place.
    if (const auto value = read("stroke-width")) {
        const double width = SVGPathGeometry::parseCSSLength(*value, q.strokeWidth);
        if (width >= 0)
            q.strokeWidth = width;
    }
    if (const auto value = read("stroke-linecap"))
        q.strokeLineCap = strings::toLower(*value);
    if (const auto value = read("stroke-linejoin"))
        q.strokeLineJoin = strings::toLower(*value);
    // Opacity compounds down the tree: 0.5 on a group and 0.5 on its path give 0.25, which
    // layerStyle multiplies into both colour opacities.
    if (const auto value = read("opacity"))
        q.opacity *= fraction(*value, 1);
    return q;
}

// Returns the value when it equals an accepted keyword, else the default; an unset or unknown
// value, such as "inherit", gives the default.
std::string oneOf(const std::optional<std::string>& value, std::initializer_list<const char*> accepted,
                  const char* otherwise) {
    for (const char* candidate : accepted) {
        if (value == candidate)
            return candidate;
    }
    return otherwise;
}

SwiftUILayerStyle layerStyle(const InheritedPaint& q, bool forceCurrentColor) {
    SwiftUILayerStyle style;
    style.layerName = q.layerName;
    // An unset fill defaults to black; a fill of none still resolves to no fill.
    style.fill = resolveColorSpec(q.fill.value_or("#000000"), q.fillOpacity * q.opacity, forceCurrentColor);
    style.eoFill = q.fillRule == "evenodd";
    // A stroke is kept only when one is set with positive width and a colour that resolves; cap
    // and join fall back to butt and miter.
    if (q.stroke && q.strokeWidth > 0) {
        if (const auto color = resolveColorSpec(q.stroke, q.strokeOpacity * q.opacity, forceCurrentColor)) {
            style.stroke = SwiftUIStrokeStyleSpec{*color, q.strokeWidth,
                                                  oneOf(q.strokeLineCap, {"round", "square"}, "butt"),
                                                  oneOf(q.strokeLineJoin, {"round", "bevel"}, "miter")};
        }
    }
    return style;
}

void collectWalk(const XMLElement& element, const InheritedPaint& inherited, const AffineTransform& parent,
                 bool forceCurrentColor, std::vector<CollectedVectorPath>& paths) {
    const std::string name = XMLHelpers::localName(element);
    // A hidden element or a skipped container ends the walk for its whole subtree.
    if (isElementHidden(element) || skippedContainerNames().contains(name))
        return;
    const auto style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    const AffineTransform own =
        SVGPathGeometry::parseTransform(SVGPathGeometry::attributeOrStyle(element, "transform", style));
    const InheritedPaint paint = updatedPaint(element, style, inherited);
    if (shapeElementNames().contains(name)) {
        // The shape is built with the parent transform; the element's own transform is composed
        // into current only for its children.
        if (auto path = SVGPathGeometry::cgPath(element, parent)) {
            paths.push_back({std::move(*path), layerStyle(paint, forceCurrentColor)});
        }
    }
    // The composed transform becomes the children's parent, so transforms accumulate from the root
    // down.
    const AffineTransform current = own.then(parent);
    for (const XMLElement& child : element.childElements())
        collectWalk(child, paint, current, forceCurrentColor, paths);
}

std::string prepared(const std::string& svgText, const SVGCodeExportOptions& options) {
    // With an icon grid the artwork is refitted; without one, live text is outlined first and the
    // result handed to normalizedViewBoxOrUnchanged.
    if (options.iconGrid)
        return normalizeIconSVG(svgText, *options.iconGrid, options.iconPadding);
    return normalizedViewBoxOrUnchanged(outlineLiveTextIfAny(svgText));
}

}  // namespace

std::string SwiftUIColorSpec::swiftExpr() const {
    // Below this the colour is drawn as fully opaque.
    constexpr double kOpaque = 0.999;
    // Opacity is clamped to 0..1 first; for currentColor an alpha of at least 0.999 drops the
    // opacity modifier, while an sRGB colour always writes it.
    const double alpha = std::clamp(opacity, 0.0, 1.0);
    if (kind == Kind::currentColor) {
        return alpha >= kOpaque ? "Color.primary" : "Color.primary.opacity(" + formatScalar(alpha, 3) + ")";
    }
    return "Color(.sRGB, red: " + formatScalar(red, 4) + ", green: " + formatScalar(green, 4) +
           ", blue: " + formatScalar(blue, 4) + ", opacity: " + formatScalar(alpha, 3) + ")";
}

CollectedVectorPaths collectVectorPaths(const std::string& svgText, const SVGCodeExportOptions& options) {
    // The view box is read from the prepared root, so the collected paths and the box share one
    // coordinate system; the walk starts with default paint and the identity transform.
    const XMLDocument document = parseSVGDocument(prepared(svgText, options));
    CollectedVectorPaths collected;
    collected.viewBox = effectiveViewBox(document.root());
    collectWalk(document.root(), InheritedPaint{}, AffineTransform{}, options.currentColor, collected.paths);
    return collected;
}

}  // namespace qv::SVGCodeExporter::internal
