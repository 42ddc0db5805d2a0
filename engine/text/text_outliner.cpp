#include "engine/text/text_outliner.h"

#include <vector>

#include "base/svg/svg_parse.h"
#include "base/svg/svg_path_geometry.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"
#include "engine/text/text_element_outline_p.h"
#include "engine/text/text_style.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::TextOutliner {

namespace {

struct CollectedText {
    XMLElement element;
    InheritedTextStyle style;  // cascaded down to the element itself
    bool hasAncestorFill = false;
};

bool isNonRendered(const XMLElement& element) {
    return SVGPathGeometry::nonRenderedElementNames().contains(XMLHelpers::localName(element));
}

// The text elements to outline, in document order. Hidden subtrees, definitions and the hidden
// backups of retyped lettering are left alone.
void collect(const XMLElement& element, const InheritedTextStyle& inherited, bool hasAncestorFill,
             std::vector<CollectedText>& out) {
    if (const auto display = element.attribute("display");
        display && strings::toLower(strings::trim(*display)) == "none") {
        return;
    }
    if (isNonRendered(element)) return;
    const std::string name = XMLHelpers::localName(element);
    if (name == "g" && element.attribute("data-retype-backup") == "true") return;

    const InheritedTextStyle style = mergeStyle(element, inherited);
    if (name == "text") {
        out.push_back({element, style, hasAncestorFill});
        return;
    }
    const bool fillBelow = hasAncestorFill || explicitAttr(element, "fill").has_value();
    for (const XMLElement& child : XMLHelpers::childElements(element)) collect(child, style, fillBelow, out);
}

// Live text the outliner left that would still be drawn. Unlike the collection it does not trim
// "display" and looks into retype backups, so text those hold counts as visible.
bool hasVisibleTextElement(const XMLElement& element) {
    if (const auto display = element.attribute("display"); display && strings::toLower(*display) == "none") {
        return false;
    }
    if (isNonRendered(element)) return false;
    if (XMLHelpers::localName(element) == "text") return true;
    for (const XMLElement& child : XMLHelpers::childElements(element)) {
        if (hasVisibleTextElement(child)) return true;
    }
    return false;
}

bool isBlank(const std::vector<InlineSegment>& segments) {
    std::string joined;
    for (const InlineSegment& segment : segments) joined += segment.text;
    return strings::trim(joined).empty();
}

// The written document is the tree just serialised, so the tree answers for it without a second
// parse of what may be megabytes of path data.
bool needsFallback(const XMLElement& root, bool someTextWithoutPaths) {
    return someTextWithoutPaths || hasVisibleTextElement(root);
}

}  // namespace

TextOutlineResult outlineAllText(const std::string& svg, bool allowFerroxFallback) {
    // Stage 1: parse, and find the live text with the style cascaded down to it.
    XMLDocument document = svgparse::parseWithRoot(svg);
    XMLElement root = document.root();
    if (XMLHelpers::localName(root) == "svg") XMLHelpers::ensureSVGNamespace(root);
    std::vector<CollectedText> texts;
    collect(root, InheritedTextStyle{}, false, texts);
    if (texts.empty()) return {svg, 0, 0, false};

    // Stage 2: each text element gives way to its outline group at the same place among its
    // siblings; an empty one simply goes, one without any outline stays live.
    TextOutlineResult result;
    bool someTextWithoutPaths = false;
    for (CollectedText& text : texts) {
        XMLElement parent = text.element.parent();
        if (!parent) continue;
        const std::vector<InlineSegment> segments = collectSegments(text.element, text.style);
        if (isBlank(segments)) {
            text.element.remove();
            ++result.outlinedTextCount;
            continue;
        }
        XMLElement group = parent.insertElementBefore("g", text.element);
        const std::size_t paths = outlineTextElement(text.element, text.style, segments, text.hasAncestorFill, group);
        if (paths == 0) {
            group.remove();
            someTextWithoutPaths = true;
            continue;
        }
        text.element.remove();
        ++result.outlinedTextCount;
        result.generatedPathCount += static_cast<std::int64_t>(paths);
    }
    result.svgText = document.serializeRoot();

    // Stage 3: text that would still show as live text goes to the library's normaliser, which
    // draws every text as paths.
    if (allowFerroxFallback && needsFallback(root, someTextWithoutPaths)) {
        result.svgText = FerroxVecBridge::normalizeViewBoxSVG(result.svgText, /*preserveText=*/false);
        result.usedFerroxFallback = true;
    }
    return result;
}

}  // namespace qv::TextOutliner
