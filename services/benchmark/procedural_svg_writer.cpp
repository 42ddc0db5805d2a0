/*
 * Builds SVG text by plain string concatenation: free helpers render single tags, path data and
 * numbers, and Document collects indented lines after the root start tag, closing the root in
 * finish. Attribute values and text content are inserted as given; escapeText is the caller's step
 * for text that needs entities.
 */
#include "services/benchmark/procedural_svg_writer.h"

#include <cmath>
#include <numbers>

#include "services/benchmark/number_text.h"
#include "base/encoding/xml_escape.h"

namespace qv::ProceduralSVG {
namespace {

// Each pair becomes a leading space and name="value", in list order; an empty list gives an empty
// string, so the tag closes right after its name.
std::string attributeText(Attributes attributes) {
    std::string text;
    for (const auto& [name, value] : attributes) {
        text += ' ';
        text += name;
        text += "=\"";
        text += value;
        text += '"';
    }
    return text;
}

}  // namespace

std::string emptyElement(std::string_view name, Attributes attributes) {
    return "<" + std::string(name) + attributeText(attributes) + "/>";
}

std::string textElement(std::string_view name, Attributes attributes, std::string_view content) {
    return startTag(name, attributes) + std::string(content) + "</" + std::string(name) + ">";
}

std::string startTag(std::string_view name, Attributes attributes) {
    return "<" + std::string(name) + attributeText(attributes) + ">";
}

std::string oneLineGroup(std::string_view id, const std::string& child) {
    return "<g id=\"" + std::string(id) + "\">" + child + "</g>";
}

std::string escapeText(std::string_view text) {
    std::string escaped;
    // Any apostrophe left in escapeAttribute's output becomes &apos;.
    for (const char c : XmlText::escapeAttribute(text))
        escaped += c == '\'' ? std::string("&apos;") : std::string(1, c);
    return escaped;
}

std::string twoDecimals(double value) {
    return NumberText::fixed(value, 2);
}

// Example: (1, 2) and (3.25, 4) give "M1.00 2.00 L3.25 4.00 Z"; no vertices give just " Z".
std::string polygonPath(const std::vector<std::pair<double, double>>& vertices) {
    std::string path;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        path += i == 0 ? "M" : " L";
        path += twoDecimals(vertices[i].first) + " " + twoDecimals(vertices[i].second);
    }
    return path + " Z";
}

// Angle zero points along +x; since SVG's y axis points down, growing angles turn clockwise on
// screen.
std::pair<double, double> vertexAbout256(double radius, double radians) {
    return {256.0 + radius * std::cos(radians), 256.0 + radius * std::sin(radians)};
}

double degreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

Document::Document(int64_t width, int64_t height) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // The viewBox starts at 0 0 with the same width and height, so one user unit is one pixel of
    // the stated size.
    lines_.push_back(startTag("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                                      {"width", w},
                                      {"height", h},
                                      {"viewBox", "0 0 " + w + " " + h}}));
}

void Document::line(int depth, std::string text) {
    // Depth 1 indents two spaces, depth 2 four.
    lines_.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + text);
}

void Document::block(int depth, const std::string& startTagText, std::string_view name,
                     const std::vector<std::string>& children) {
    line(depth, startTagText);
    for (const std::string& child : children) line(depth + 1, child);
    // The end tag is built from name, so name must be the element opened in startTagText.
    line(depth, "</" + std::string(name) + ">");
}

std::string Document::finish() const {
    std::string text;
    for (const std::string& line : lines_) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    // Lines are joined with single newlines and the closing root tag follows with no trailing
    // newline.
    return text + "\n</svg>";
}

}  // namespace qv::ProceduralSVG
