/*
 * Works out the text style in force on an element and splits a text element into styled runs.
 * mergeStyle layers an element's own attributes and style declarations over the inherited style.
 * collectSegments walks the text through appendSegments, which cascades mergeStyle into each
 * tspan, collapses whitespace in text nodes and moves each tspan's position onto the first run it
 * produced. It then trims the ends of the whole text and drops empty runs.
 */
#include "engine/text/text_style.h"

#include <cmath>

#include "base/regex/regex.h"
#include "base/svg/svg_path_geometry.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"
#include "engine/text/font_resolution.h"

namespace qv::TextOutliner {

namespace {

// Shifts smaller than this are rounding noise of the writer, not a move.
constexpr double kNegligibleShift = 1e-6;

// Copies the text between matches and puts the replacement in place of each match; empty matches
// are skipped so they add nothing. The line-break pattern turns "a\n\tb" into "a b".
std::string replaceAll(const Regex& pattern, std::string_view text, std::string_view replacement) {
    std::string out;
    std::size_t kept = 0;
    for (const RegexMatch& match : pattern.findAll(text)) {
        if (match.end == match.start) continue;
        out.append(text.substr(kept, match.start - kept));
        out.append(replacement);
        kept = match.end;
    }
    out.append(text.substr(kept));
    return out;
}

const Regex& lineBreaksAndTabs() {
    // A function-local static is built once, on first use, and the language makes that
    // initialisation safe across threads.
    static const Regex pattern("[\\r\\n\\t]+");
    return pattern;
}
const Regex& repeatedSpaces() {
    static const Regex pattern(" {2,}");
    return pattern;
}
const Regex& leadingWhitespace() {
    static const Regex pattern("^\\s+");
    return pattern;
}
const Regex& trailingWhitespace() {
    static const Regex pattern("\\s+$");
    return pattern;
}

// Only the first number of a list counts: x="5 10 15" gives 5; when the list yields no number the
// fallback is returned.
double firstNumber(const XMLElement& element, const char* name, double fallback) {
    const std::vector<double> numbers = SVGPathGeometry::parseNumberList(element.attribute(name));
    return numbers.empty() ? fallback : numbers.front();
}

std::optional<double> firstNumber(const XMLElement& element, const char* name) {
    const std::vector<double> numbers = SVGPathGeometry::parseNumberList(element.attribute(name));
    if (numbers.empty()) return std::nullopt;
    return numbers.front();
}

// The walk below a text element: text nodes become segments, tspans cascade their style and, after
// their content, hand their position to the first segment they produced.
void appendSegments(const XMLElement& element, const InheritedTextStyle& style, std::vector<InlineSegment>& out) {
    for (const XMLNode& child : element.children()) {
        if (child.isText()) {
            std::string text = collapseSVGWhitespace(child.content());
            if (!text.empty()) out.push_back({std::move(text), style, std::nullopt, std::nullopt, 0, 0, false});
            continue;
        }
        if (!child.isElement()) continue;
        const XMLElement tspan = child.asElement();
        if (XMLHelpers::localName(tspan) != "tspan") continue;

        // Index of the first run this tspan adds; if its content adds none, its position is
        // dropped along with it.
        const std::size_t first = out.size();
        appendSegments(tspan, mergeStyle(tspan, style), out);
        if (out.size() == first) continue;

        const std::optional<double> x = firstNumber(tspan, "x"), y = firstNumber(tspan, "y");
        const double dx = firstNumber(tspan, "dx", 0), dy = firstNumber(tspan, "dy", 0);
        InlineSegment& opening = out[first];
        // The outer tspan is handled after its children, so its values land on top of theirs for
        // the shared first run. An x or y replaces the run's shifts; shifts alone add to what it
        // has, e.g. dx 2 inside dx 3 gives 5.
        if (x || y) {
            opening.explicitX = x;
            opening.explicitY = y;
            opening.dx = dx;
            opening.dy = dy;
            opening.hasExplicitPosition = true;
        } else if (std::fabs(dx) > kNegligibleShift || std::fabs(dy) > kNegligibleShift) {
            opening.dx += dx;
            opening.dy += dy;
        }
    }
}

}  // namespace

std::string collapseSVGWhitespace(std::string_view text) {
    // Line breaks and tabs go first so the spaces they leave are collapsed too: "a \n b" becomes
    // "a   b", then "a b".
    return replaceAll(repeatedSpaces(), replaceAll(lineBreaksAndTabs(), text, " "), " ");
}

std::optional<std::string> explicitAttr(const XMLElement& element, std::string_view name) {
    return SVGPathGeometry::attributeOrStyle(element, name,
                                             SVGPathGeometry::parseStyleAttribute(element.attribute("style")));
}

InheritedTextStyle mergeStyle(const XMLElement& element, const InheritedTextStyle& inherited) {
    const SVGPathGeometry::StyleMap styleMap = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    auto value = [&](std::string_view name) { return SVGPathGeometry::attributeOrStyle(element, name, styleMap); };
    InheritedTextStyle style = inherited;

    struct RawProperty {
        const char* name;
        std::optional<std::string> InheritedTextStyle::*field;
    };
    static const RawProperty rawProperties[] = {
        {"fill", &InheritedTextStyle::fill},
        {"stroke", &InheritedTextStyle::stroke},
        {"stroke-width", &InheritedTextStyle::strokeWidth},
        {"opacity", &InheritedTextStyle::opacity},
        {"fill-opacity", &InheritedTextStyle::fillOpacity},
        {"stroke-opacity", &InheritedTextStyle::strokeOpacity},
        {"font-family", &InheritedTextStyle::fontFamily},
    };
    for (const RawProperty& property : rawProperties) {
        if (auto raw = value(property.name)) style.*property.field = std::move(raw);
    }

    if (const auto size = value("font-size")) {
        // Parsed by parseCSSLength, which is given the inherited size; a result of zero or less
        // keeps the inherited size.
        const double parsed = SVGPathGeometry::parseCSSLength(*size, inherited.fontSize);
        if (parsed > 0) style.fontSize = parsed;
    }
    style.fontWeight = parseFontWeight(value("font-weight"), inherited.fontWeight);
    if (const auto slant = value("font-style")) {
        const std::string lower = strings::toLower(*slant);
        // Any other value, such as normal, clears italic, so a child can undo an inherited italic.
        style.isItalic = lower == "italic" || lower == "oblique";
    }
    if (const auto anchor = value("text-anchor")) {
        const std::string lower = strings::toLower(*anchor);
        if (lower == "start" || lower == "middle" || lower == "end") style.textAnchor = lower;
    }
    auto baseline = value("dominant-baseline");
    if (!baseline) baseline = value("alignment-baseline");
    // dominant-baseline wins over alignment-baseline; the value is stored lower-cased without
    // checking it.
    if (baseline) style.dominantBaseline = strings::toLower(*baseline);
    if (const auto spacing = value("letter-spacing")) {
        const std::string lower = strings::toLower(*spacing);
        // normal means no extra spacing; anything else is parsed given the inherited spacing.
        style.letterSpacing = lower == "normal" ? 0 : SVGPathGeometry::parseCSSLength(lower, inherited.letterSpacing);
    }
    return style;
}

std::vector<InlineSegment> collectSegments(const XMLElement& text, const InheritedTextStyle& inherited) {
    std::vector<InlineSegment> segments;
    appendSegments(text, inherited, segments);
    if (!segments.empty()) {
        // Only the first run loses leading whitespace and only the last loses trailing whitespace;
        // inner runs keep the single spaces that separate words across tspans.
        segments.front().text = replaceAll(leadingWhitespace(), segments.front().text, "");
        segments.back().text = replaceAll(trailingWhitespace(), segments.back().text, "");
    }
    // Runs emptied by that trimming go, so a text holding only whitespace gives no runs.
    std::erase_if(segments, [](const InlineSegment& segment) { return segment.text.empty(); });
    return segments;
}

}  // namespace qv::TextOutliner
