// Minified SVG: comments, blank text between tags, hidden elements, anything that would run and
// empty attributes removed, long decimals of the geometry rounded to hundredths. Text keeps its
// words and the spaces between them in document order.
#include <cmath>
#include <string>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/regex/regex.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter {

namespace {

// Decimals worth rounding: three or more digits after the point. ASCII digits only, since the
// wrapper's \d also takes other scripts' digits, which no SVG number holds.
const Regex& longDecimalPattern() {
    static const Regex pattern("(-?[0-9]+\\.[0-9]{3,})");
    return pattern;
}
const Regex& whitespaceRun() {
    static const Regex pattern("\\s+");
    return pattern;
}
const Regex& blanksAroundComma() {
    static const Regex pattern("\\s*,\\s*");
    return pattern;
}
const Regex& blanksBeforeSelfClose() {
    static const Regex pattern("\\s+/>");
    return pattern;
}

// The numeric attributes of elements other than paths whose long decimals are rounded.
constexpr const char* kRoundedAttributes[] = {"viewBox", "points", "x", "y",  "width", "height",
                                              "cx",      "cy",     "r", "rx", "ry"};

// Every match of the pattern replaced by what `replace` makes of it.
template <typename Replace>
std::string replaceEach(const Regex& pattern, std::string_view text, Replace replace) {
    const auto matches = pattern.findAll(text);
    if (matches.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const RegexMatch& match : matches) {
        out.append(text, copied, match.start - copied);
        out += replace(match);
        copied = match.end;
    }
    out.append(text, copied);
    return out;
}

std::string replaceAll(const Regex& pattern, std::string_view text, std::string_view replacement) {
    return replaceEach(pattern, text, [&](const RegexMatch&) { return std::string(replacement); });
}

// True when collapsing blank runs, trimming and removing blanks around commas would change
// nothing: plain ASCII whose only blanks are lone spaces between other characters, none of
// them beside a comma. Path data of writers (the tracer's among them) is like this; matching
// each of its spaces or commas costs far more than this scan.
bool blanksAreTidy(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || byte < 0x20)
            return false;
        if (byte != ' ')
            continue;
        if (i == 0 || i + 1 == text.size() || text[i - 1] == ' ' || text[i - 1] == ',' || text[i + 1] == ',')
            return false;
    }
    return true;
}

// A mantissa followed by a non-negative exponent is scaled up by it: rounding its hundredths
// would change the value by whole units or more.
bool startsNonNegativeExponent(std::string_view text, std::size_t at) {
    if (at >= text.size() || (text[at] != 'e' && text[at] != 'E'))
        return false;
    std::size_t next = at + 1;
    if (next < text.size() && text[next] == '+')
        ++next;
    return next < text.size() && text[next] >= '0' && text[next] <= '9';
}

// A number past the range of a double stays as written rather than becoming another value.
std::string roundedToHundredths(std::string_view number) {
    const auto value = svgtext::parseFiniteNumber(number);
    if (!value || !std::isfinite(*value * 100)) return std::string(number);
    // Ties go to the even hundredth.
    const double rounded = std::nearbyint(*value * 100) / 100;
    std::string text = svgtext::formatFixed2(rounded);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text.empty() ? "0" : text;
}

std::string roundLongDecimals(std::string_view text) {
    return replaceEach(longDecimalPattern(), text, [&](const RegexMatch& match) {
        if (startsNonNegativeExponent(text, match.end))
            return std::string(match.text());
        return roundedToHundredths(match.text());
    });
}

std::string minifiedPathData(std::string_view data) {
    const std::string rounded = roundLongDecimals(data);
    if (blanksAreTidy(rounded))
        return rounded;
    const std::string collapsed = replaceAll(whitespaceRun(), rounded, " ");
    return replaceAll(blanksAroundComma(), strings::trim(collapsed), ",");
}

// False when the element itself was removed. What would run (scripts, embedded documents,
// handlers, javascript: links) goes as hidden elements do.
bool clean(XMLElement element) {
    if (internal::isElementHidden(element) || internal::isDroppedElement(element)) {
        element.remove();
        return false;
    }
    const bool blankTextKept = internal::holdsText(element);
    const bool styleSheet = XMLHelpers::localName(element) == "style";
    for (XMLNode child : element.children()) {
        if (child.kind() == XMLNode::Kind::Comment || child.kind() == XMLNode::Kind::ProcessingInstruction) {
            child.remove();
        } else if (child.isText() && !blankTextKept && strings::trim(child.content()).empty()) {
            child.remove();
        } else if (child.isText() && styleSheet) {
            child.setContent(internal::escapeStyleSheet(child.content()));
        } else if (child.isElement()) {
            clean(child.asElement());
        }
    }
    for (const XMLAttribute& attribute : element.attributes()) {
        if ((attribute.value.empty() && attribute.name != "alt") || internal::isLiveAttribute(attribute))
            element.removeAttribute(attribute.name);
    }
    if (XMLHelpers::localName(element) == "path") {
        if (const auto data = element.attribute("d")) {
            element.setAttribute("d", minifiedPathData(*data));
            return true;
        }
    }
    for (const char* name : kRoundedAttributes) {
        if (const auto value = element.attribute(name))
            element.setAttribute(name, roundLongDecimals(*value));
    }
    return true;
}

}  // namespace

std::string minifySVG(const std::string& svgText) {
    XMLDocument document = internal::parseSVGDocument(svgText);
    XMLElement root = document.root();
    if (XMLHelpers::localName(root) == "svg")
        XMLHelpers::ensureSVGNamespace(root);
    // A hidden root leaves no drawing to write.
    if (!clean(root))
        return {};
    // The tree holds no blank text but what text elements show, so none is left between tags.
    return std::string(strings::trim(replaceAll(blanksBeforeSelfClose(), root.serialize(), "/>")));
}

}  // namespace qv::SVGCodeExporter
