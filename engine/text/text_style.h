#pragma once
// The text style in force at each point of an SVG tree, cascaded from the root down the way SVG
// inherits paint and font properties, and a text element's characters as runs of one style with
// the positions its <tspan> children set.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/svg/xml_document.h"

namespace qv::TextOutliner {

// Paint and opacity values stay the strings found: they are only compared and copied.
struct InheritedTextStyle {
    std::optional<std::string> fill;
    std::optional<std::string> stroke;
    std::optional<std::string> strokeWidth;
    std::optional<std::string> opacity;
    std::optional<std::string> fillOpacity;
    std::optional<std::string> strokeOpacity;
    std::optional<std::string> fontFamily;   // a CSS family list
    double fontSize = 16;                    // user units
    int fontWeight = 400;                    // CSS weight
    bool isItalic = false;
    std::string textAnchor = "start";        // start, middle or end
    std::string dominantBaseline = "auto";   // lower-cased, any value
    double letterSpacing = 0;                // user units

    bool operator==(const InheritedTextStyle&) const = default;
};

// One run of a text element's characters in one style.
struct InlineSegment {
    std::string text;  // whitespace already collapsed
    InheritedTextStyle style;
    std::optional<double> explicitX;  // absolute position set by the <tspan> that starts here
    std::optional<double> explicitY;
    double dx = 0;  // relative shifts
    double dy = 0;
    bool hasExplicitPosition = false;  // an x or y of its own: the segment starts a new text chunk

    bool operator==(const InlineSegment&) const = default;
};

// The element's own style over the inherited one. A non-empty "style" property wins over the
// attribute; absent or unreadable values keep what was inherited.
InheritedTextStyle mergeStyle(const XMLElement& element, const InheritedTextStyle& inherited);
// The element's own value of a property, from its "style" attribute or the attribute itself.
std::optional<std::string> explicitAttr(const XMLElement& element, std::string_view name);
// The non-empty segments of a text element, whose cascaded style is `inherited`. Only <tspan>
// children are read; other elements are skipped with their content.
std::vector<InlineSegment> collectSegments(const XMLElement& text, const InheritedTextStyle& inherited);
// Runs of line ends and tabs become one space, then runs of spaces become one.
std::string collapseSVGWhitespace(std::string_view text);

}  // namespace qv::TextOutliner
