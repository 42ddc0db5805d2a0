// Text kept as text: the element written back with its computed presentation, so that it
// draws the same wherever a writer puts it, without the style sheets and ancestors that
// styled it.
#include <array>
#include <charconv>

#include "base/encoding/xml_escape.h"
#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {
namespace {

// What a text inherits or cascades into that changes how it draws. Transform, opacity,
// clips and masks are not here: the group around the node carries them.
constexpr std::array kPresentation = {
    "fill",          "fill-opacity",      "fill-rule",         "stroke",         "stroke-width",
    "stroke-opacity", "stroke-linecap",   "stroke-linejoin",   "stroke-miterlimit", "stroke-dasharray",
    "stroke-dashoffset", "paint-order",   "color",             "font-family",    "font-style",
    "font-weight",   "font-variant",      "font-stretch",      "letter-spacing", "word-spacing",
    "text-anchor",   "dominant-baseline", "direction",         "writing-mode",   "visibility",
    "text-decoration"};

// Where the glyphs go; kept as written, since their lengths resolve against the font size
// that the element now states itself.
constexpr std::array kPlacement = {"x", "y", "dx", "dy", "rotate", "textLength", "lengthAdjust"};

void attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"" + XmlText::escapeAttribute(value) + '"';
}

std::string shortestNumber(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Children as they stand in the source (tspans keep their own attributes).
void writeContent(const SourceElement& element, std::string& out) {
    for (const auto& child : element.children) {
        if (!child.element) {
            out += XmlText::escapeAttribute(child.text);
            continue;
        }
        const SourceElement& e = *child.element;
        if (e.name.empty()) continue;  // outside the SVG namespace
        out += '<' + e.name;
        for (const auto& [name, value] : e.attributes) attribute(out, name, value);
        out += '>';
        writeContent(e, out);
        out += "</" + e.name + '>';
    }
}

}  // namespace

void DocumentBuilder::keepTextMarkup(const SourceElement& element, const ComputedStyle& style, Group& group) {
    std::string markup = "<text";
    if (!group.id.empty()) attribute(markup, "id", group.id);
    group.id.clear();  // the text keeps its own id; the group only places it
    for (const char* name : kPlacement) {
        if (const auto* value = element.attribute(name)) attribute(markup, name, *value);
    }
    for (const char* name : kPresentation) {
        if (auto value = style.get(name)) attribute(markup, name, *value);
    }
    attribute(markup, "font-size", shortestNumber(style.fontSize));
    if (element.preserveSpace) attribute(markup, "xml:space", "preserve");
    markup += '>';
    writeContent(element, markup);
    markup += "</text>";
    group.children.push_back(Node{TextNode{std::move(markup)}});
}

}  // namespace qv::svgdoc
