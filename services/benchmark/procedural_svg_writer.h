#pragma once
// The fixed text layout of the corpus's ground-truth documents: one element per line, two spaces
// of indentation per level, attributes in the order given, groups of one child on one line, and
// no line break after the closing root tag.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::ProceduralSVG {

using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

// `<name a="1" b="2"/>`
std::string emptyElement(std::string_view name, Attributes attributes);
// `<name a="1">content</name>`; the content is inserted as given.
std::string textElement(std::string_view name, Attributes attributes, std::string_view content);
// `<name a="1">`
std::string startTag(std::string_view name, Attributes attributes);
// `<g id="id">child</g>`
std::string oneLineGroup(std::string_view id, const std::string& child);

// "&", "<", ">", the double quote and the apostrophe as entities, in that order.
std::string escapeText(std::string_view text);
// printf "%.2f" in the C locale.
std::string twoDecimals(double value);
// Polygon path data: "M" then "L" tokens of "x y" with two decimals, closed by "Z".
std::string polygonPath(const std::vector<std::pair<double, double>>& vertices);
// The vertex of a polygon about (256, 256) at `radius` and `radians`.
std::pair<double, double> vertexAbout256(double radius, double radians);
double degreesToRadians(double degrees);

// A document of lines; the root start tag is the first line, children follow at `depth` levels.
class Document {
  public:
    Document(int64_t width, int64_t height);
    void line(int depth, std::string text);
    // A block container: start tag, children one level deeper, end tag.
    void block(int depth, const std::string& startTagText, std::string_view name,
               const std::vector<std::string>& children);
    std::string finish() const;

  private:
    std::vector<std::string> lines_;
};

}  // namespace qv::ProceduralSVG
