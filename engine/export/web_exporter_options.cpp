// The web writers' options: icon refit, 1em sizing and paints that follow the text colour.
#include <string>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/color_utils.h"
#include "base/svg/svg_edit.h"
#include "base/svg/svg_path_geometry.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter::internal {

namespace {

constexpr std::string_view kCurrentColor = "currentColor";
const RGB kWhite{255, 255, 255};

// A drawing of several colours keeps its white knock-outs white; one drawn all in white (or
// whose colours cannot be told) turns white into the current colour too.
bool keepsWhite(const std::string& svgText) {
    try {
        for (const SVGColorEntry& color : SVGEdit::inspectSVG(svgText).colors) {
            if (color.hex != "#ffffff")
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The current colour in place of a solid paint; none to leave the paint as it is.
std::optional<std::string> mapColorValue(const std::optional<std::string>& value, bool keepWhite) {
    if (!value)
        return std::nullopt;
    const std::string trimmed(strings::trim(*value));
    if (trimmed.empty())
        return std::nullopt;
    const std::string lowered = strings::toLower(trimmed);
    if (lowered == "none" || lowered == "transparent" || lowered == "currentcolor" || lowered == "inherit" ||
        startsWith(lowered, "url(") || startsWith(lowered, "var(")) {
        return std::nullopt;
    }
    if (keepWhite && ColorUtils::normalizeHex(trimmed) == "#ffffff")
        return std::nullopt;
    const auto color = ColorUtils::parseSolidColor(trimmed);
    if (!color || (keepWhite && *color == kWhite))
        return std::nullopt;
    return std::string(kCurrentColor);
}

// Replaces solid paints below the element; true when it replaced any.
bool recolorWalk(XMLElement element, bool keepWhite) {
    if (isElementHidden(element) || skippedContainerNames().contains(XMLHelpers::localName(element)))
        return false;
    bool replaced = false;
    const auto style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    for (const char* property : {"fill", "stroke", "stop-color"}) {
        const auto replacement =
            mapColorValue(SVGPathGeometry::attributeOrStyle(element, property, style), keepWhite);
        if (!replacement)
            continue;
        if (style.contains(property))
            SVGPathGeometry::stripStyleProperties({property}, element);
        element.setAttribute(property, *replacement);
        replaced = true;
    }
    for (const XMLElement& child : element.childElements())
        replaced = recolorWalk(child, keepWhite) || replaced;
    return replaced;
}

}  // namespace

XMLDocument webOptionsApplied(const std::string& svgText, const SVGCodeExportOptions& options) {
    const std::string refitted =
        options.iconGrid ? normalizeIconSVG(svgText, *options.iconGrid, options.iconPadding) : svgText;
    XMLDocument document = parseSVGDocument(refitted);
    XMLElement root = document.root();
    XMLHelpers::ensureSVGNamespace(root);
    if (options.emSizing) {
        root.setAttribute("width", "1em");
        root.setAttribute("height", "1em");
    }
    if (options.currentColor) {
        const bool replaced = recolorWalk(root, keepsWhite(refitted));
        if (!replaced && !root.hasAttribute("fill"))
            root.setAttribute("fill", kCurrentColor);
    }
    return document;
}

std::string applyWebExporterOptions(const std::string& svgText, const SVGCodeExportOptions& options) {
    return webOptionsApplied(svgText, options).serializeRoot();
}

}  // namespace qv::SVGCodeExporter::internal
