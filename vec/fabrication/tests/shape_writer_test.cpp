/*
 * Tests the shape writer, from formatting a single number through path data up to a whole SVG
 * document. Every coordinate and size is written with the same two-decimal trimmed format, so path
 * data reflects the number-format rules. The document writer wraps consecutive shapes of one layer
 * in a group and appends extra markup lines after the shapes. It sizes the root from an optional
 * physical width and units, and it splits very long stroked paths into several elements while
 * keeping filled ones whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vec/fabrication/shape_writer.h"

namespace qv::fabrication {
namespace {

// Builds a closed square on the given layer with an opaque red nonzero fill and no stroke.
FabShape square(const std::string& layer, double x, double y, double side) {
    FabShape s;
    s.layer_id = layer;
    s.path = {Move{{x, y}}, Line{{x + side, y}}, Line{{x + side, y + side}}, Line{{x, y + side}}, Close{}};
    s.fill = FabFill{{255, 0, 0}, 1, FillRule::nonzero};
    return s;
}

TEST(NumberFormat, RoundsToTwoDecimalsAndTrims) {
    const std::pair<double, const char*> cases[] = {
        {3.14159, "3.14"}, {2.0, "2"},   {1.5, "1.5"},          {0.004, "0"}, {-0.004, "0"},
        {-2.5, "-2.5"},    {NAN, "0"},   {INFINITY, "0"},       {0.998, "1"}, {1e21, "1000000000000000000000"},
        {-0.006, "-0.01"}, {100, "100"}, {0.1 + 0.2, "0.3"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(geometry_format_number(value), text) << value;
}

// Every segment repeats its command letter with absolute coordinates, and 10.005 comes out as
// 10.01. An empty path writes an empty string.
TEST(PathData, WritesAbsoluteRepeatedCommands) {
    const FabPath path{Move{{0, 0}}, Line{{10.005, -3}}, Quad{{1, 2}, {3, 4}}, Cubic{{1, 1}, {2, 2}, {3.333, 4}}, Close{}};
    EXPECT_EQ(geometry_write_path_data(path), "M 0 0 L 10.01 -3 Q 1 2 3 4 C 1 1 2 2 3.33 4 Z");
    EXPECT_EQ(geometry_write_path_data({}), "");
}

// The layers run A, A, B, A. Only consecutive shapes share a group, so layer A appears in two
// separate groups.
TEST(ShapeDocument, GroupsConsecutiveLayersAndWritesAttributesInOrder) {
    ShapeList shapes{square("A", 0, 0, 1), square("A", 2, 0, 1), square("B", 0, 2, 1), square("A", 4, 0, 1)};
    // The id is escaped for quotes, ampersands and angle brackets.
    shapes[0].element_id = "a\"&<b>";
    shapes[1].fill->opacity = 0.25;
    shapes[1].fill->rule = FillRule::evenodd;
    FabStroke stroke;
    stroke.color = {0, 0, 255};
    stroke.width = 2;
    stroke.opacity = 0.5;
    stroke.cap = LineCap::round;
    stroke.join = LineJoin::bevel;
    stroke.dash_array = {4, 2};
    stroke.dash_offset = 3;
    shapes[2].stroke = stroke;
    // Without a fill but with a stroke, the shape writes fill="none". Clearing the dash array also
    // drops the dash offset from the output.
    shapes[3].fill.reset();
    shapes[3].stroke = stroke;
    shapes[3].stroke->dash_array.clear();

    // Extra markup lines are trimmed and indented by two spaces after the last group, and lines
    // made only of whitespace are dropped.
    const std::string svg = geometry_write_svg_plain(shapes, {"  <text>x</text> ", "   "}, 100, 50);
    EXPECT_EQ(svg,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" viewBox=\"0.00 0.00 100.00 50.00\">\n"
              "  <g id=\"A\">\n"
              "    <path id=\"a&quot;&amp;&lt;b&gt;\" fill=\"#ff0000\" d=\"M 0 0 L 1 0 L 1 1 L 0 1 Z\" />\n"
              "    <path fill=\"#ff0000\" fill-opacity=\"0.25\" fill-rule=\"evenodd\" d=\"M 2 0 L 3 0 L 3 1 L 2 1 Z\" />\n"
              "  </g>\n"
              "  <g id=\"B\">\n"
              "    <path fill=\"#ff0000\" stroke=\"#0000ff\" stroke-width=\"2\" stroke-opacity=\"0.5\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"bevel\" stroke-dasharray=\"4,2\" stroke-dashoffset=\"3\" "
              "d=\"M 0 2 L 1 2 L 1 3 L 0 3 Z\" />\n"
              "  </g>\n"
              "  <g id=\"A\">\n"
              "    <path fill=\"none\" stroke=\"#0000ff\" stroke-width=\"2\" stroke-opacity=\"0.5\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"bevel\" d=\"M 4 0 L 5 0 L 5 1 L 4 1 Z\" />\n"
              "  </g>\n"
              "  <text>x</text>\n"
              "</svg>");
}

// A width with units scales the height by the drawing's aspect ratio: 100 mm on a 200 by 50
// drawing gives 25 mm. Empty units or a zero width fall back to the unitless drawing size. Sizes
// below 1, zero and NaN become 1, and 12.345 rounds to 12.35.
TEST(ShapeDocument, SizeAttributes) {
    struct Case {
        std::optional<double> physical;
        std::optional<std::string> units;
        double w, h;
        const char* header;
    };
    const Case cases[] = {
        {100, " mm ", 200, 50, "width=\"100mm\" height=\"25mm\" viewBox=\"0.00 0.00 200.00 50.00\""},
        {100, "", 200, 50, "width=\"200\" height=\"50\" viewBox=\"0.00 0.00 200.00 50.00\""},
        {0, "mm", 200, 50, "width=\"200\" height=\"50\" viewBox=\"0.00 0.00 200.00 50.00\""},
        {std::nullopt, std::nullopt, 0.4, 0, "width=\"1\" height=\"1\" viewBox=\"0.00 0.00 1.00 1.00\""},
        {std::nullopt, std::nullopt, NAN, 12.345, "width=\"1\" height=\"12.35\" viewBox=\"0.00 0.00 1.00 12.35\""},
    };
    for (const auto& c : cases) {
        const std::string svg = geometry_write_svg_document({}, c.physical, c.units, {}, c.w, c.h);
        EXPECT_NE(svg.find(c.header), std::string::npos) << svg;
        // An empty shape list writes nothing between the root tag and its end.
        EXPECT_EQ(svg.substr(svg.size() - 9), "\">\n</svg>") << "an empty list writes no group";
    }
}

// 60,000 closed three-point subpaths, laid out 300 to a row at a 3.25 spacing, make more than two
// million characters of path data.
TEST(ShapeDocument, SplitsLongStrokedPathsAtSubpathsAndKeepsFilledOnesWhole) {
    FabShape cut;
    cut.layer_id = "C00-Cut";
    cut.element_id = "outer-cut";
    cut.stroke = FabStroke{};
    for (int i = 0; i < 60000; ++i) {
        const double x = i % 300 * 3.25, y = i / 300 * 3.25;
        cut.path.insert(cut.path.end(), {Move{{x, y}}, Line{{x + 1.25, y}}, Line{{x + 1.25, y + 1.25}}, Close{}});
    }
    const std::string data = geometry_write_path_data(cut.path);
    ASSERT_GT(data.size(), 2000000u);

    const std::string out = geometry_write_svg_plain({cut}, {}, 1000, 1000);
    std::string joined;
    std::vector<std::string> ids;
    // Collects each written element's id and its path data in document order.
    for (std::size_t at = out.find("<path"); at != std::string::npos; at = out.find("<path", at + 1)) {
        const auto id = out.find("id=\"", at) + 4;
        ids.push_back(out.substr(id, out.find('"', id) - id));
        const auto d = out.find(" d=\"", at) + 4;
        const std::string piece = out.substr(d, out.find('"', d) - d);
        // Each piece is at most one million characters and starts at a subpath's move. Joined with
        // single spaces, the pieces give back exactly the unsplit data.
        EXPECT_LE(piece.size(), 1000000u);
        EXPECT_EQ(piece.rfind("M ", 0), 0u) << "each piece starts a subpath";
        joined += (joined.empty() ? "" : " ") + piece;
    }
    EXPECT_EQ(joined, data);
    ASSERT_GE(ids.size(), 3u);
    // The first piece keeps the shape's id; the later pieces add a numeric suffix, starting at
    // "-2".
    EXPECT_EQ(ids[0], "outer-cut");
    EXPECT_EQ(ids[1], "outer-cut-2");

    // a filled shape keeps its holes with their outer contour in one element
    FabShape area = cut;
    // Giving the same path any fill makes it a filled shape, which must come out as a single path
    // element.
    area.fill = FabFill{};
    const std::string filled = geometry_write_svg_plain({area}, {}, 1000, 1000);
    EXPECT_EQ(filled.find("<path", filled.find("<path") + 1), std::string::npos);
}

}  // namespace
}  // namespace qv::fabrication
