/*
 * Tests toSwiftUICode and toSwiftUIShape, which turn SVG into Swift source. Path points become
 * fractions of the viewBox scaled into the rect. toSwiftUICode stacks one shape struct per layer
 * in a ZStack, with fills and strokes resolved through inherited paints. It wraps the stack in a
 * GeometryReader only when something is stroked, so line widths scale with the width, and it fixes
 * the aspect ratio. linesOf and childrenOf split the output, so tests can check the stack's lines
 * without matching the whole text.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_repair_error.h"

namespace qv {
namespace {

using namespace SVGCodeExporter;

// Shared options; tests that need currentColor copy them and set that flag.
const SVGCodeExportOptions kPlain{std::nullopt, 2, false, false, false};

// A root the vectorizer library does not rewrite, so the walker reads the markup as written.
std::string asWritten(const std::string& body, const std::string& viewBox = "0 0 10 10") {
    // With the default 0 0 10 10 viewBox, a coordinate c maps to c/10 of the rect, so x = 5 gives
    // 0.5.
    return R"X(<symbol xmlns="http://www.w3.org/2000/svg" viewBox=")X" + viewBox + "\">" + body + "</symbol>";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a line feed becomes a line; anything after the last one is dropped.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The stack's children: the lines that draw a layer shape.
std::vector<std::string> childrenOf(const std::string& code) {
    std::vector<std::string> children;
    for (const std::string& line : linesOf(code)) {
        // Matching "Shape()." picks out stack entries but not struct declarations; the indentation
        // is cut so expectations need none.
        if (line.find("Shape().") != std::string::npos)
            children.push_back(line.substr(line.find_first_not_of(' ')));
    }
    return children;
}

TEST(SwiftUIWritersTest, ViewStacksLayerShapesWithRelativePoints) {
    const std::string svg =
        R"X(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100"><g id="Eyes"><path fill="red" d="M50 100L0 0Z"/>)X"
        R"X(</g><path fill="none" stroke="blue" stroke-width="2" d="M0 0L10 10"/></svg>)X";
    // With viewBox 0 0 200 100, (50,100) becomes 0.25 width and 1 height, and (10,10) becomes 0.05
    // and 0.1. strokeScale divides by the 200 width, and the aspect ratio is 200/100 = 2. A zero
    // offset prints as bare rect.minX, and the group id names the first layer's comment.
    EXPECT_EQ(
        toSwiftUICode(svg, "logo", kPlain),
        "import SwiftUI\n"
        "\n"
        "struct Logo: View {\n"
        "    var body: some View {\n"
        "        GeometryReader { geometry in\n"
        "            let strokeScale = max(0.01, geometry.size.width / 200)\n"
        "            ZStack {\n"
        "                LogoLayer0Shape().fill(Color(.sRGB, red: 1, green: 0, blue: 0, opacity: 1))\n"
        "                LogoLayer1Shape().stroke(Color(.sRGB, red: 0, green: 0, blue: 1, opacity: 1), "
        "style: "
        "StrokeStyle(lineWidth: 2 * strokeScale, lineCap: .butt, lineJoin: .miter))\n"
        "            }\n"
        "        }\n"
        "        .aspectRatio(2, contentMode: .fit)\n"
        "    }\n"
        "}\n"
        "\n"
        "// Layer: Eyes\n"
        "private struct LogoLayer0Shape: Shape {\n"
        "    func path(in rect: CGRect) -> Path {\n"
        "        var path = Path()\n"
        "        path.move(to: CGPoint(x: rect.minX + 0.25 * rect.width, y: rect.minY + 1 * rect.height))\n"
        "        path.addLine(to: CGPoint(x: rect.minX, y: rect.minY))\n"
        "        path.closeSubpath()\n"
        "        return path\n"
        "    }\n"
        "}\n"
        "\n"
        "// Layer: layer-0\n"
        "private struct LogoLayer1Shape: Shape {\n"
        "    func path(in rect: CGRect) -> Path {\n"
        "        var path = Path()\n"
        "        path.move(to: CGPoint(x: rect.minX, y: rect.minY))\n"
        "        path.addLine(to: CGPoint(x: rect.minX + 0.05 * rect.width, y: rect.minY + 0.1 * "
        "rect.height))\n"
        "        return path\n"
        "    }\n"
        "}\n");
}

TEST(SwiftUIWritersTest, ADrawingWithoutShapesIsAClearViewOfItsAspectRatio) {
    // image and use draw no shape, so only a clear view of ratio 300/100 = 3 is left; an empty
    // name gives TracedGraphicView.
    EXPECT_EQ(toSwiftUICode(asWritten(R"X(<image width="5" height="5"/><use href="#a"/>)X", "0 0 300 100"),
                            "", kPlain),
              "import SwiftUI\n"
              "\n"
              "struct TracedGraphicView: View {\n"
              "    var body: some View {\n"
              "        Color.clear\n"
              "            .aspectRatio(3, contentMode: .fit)\n"
              "    }\n"
              "}\n");
}

TEST(SwiftUIWritersTest, PaintsResolveThroughTheTree) {
    struct Case {
        const char* body;
        bool currentColor;
        std::vector<std::string> children;
    };
    const std::string black = "Color(.sRGB, red: 0, green: 0, blue: 0, opacity: 1)";
    // Cases in order: black is the default fill; 0.5 group opacity times 0.5 fill-opacity gives
    // 0.25; #336699 gives 0x33/255 = 0.2, 0.4 and 0.6; fill-rule matches in any case; stroke width
    // and cap inherit from the group; a zero-width stroke, an unparsable stroke and a fill of none
    // draw nothing; with currentColor, both paints become Color.primary on one layer; a url paint
    // draws nothing.
    const std::vector<Case> cases = {
        {R"X(<path d="M0 0L1 1"/>)X", false, {"TracedGraphicViewLayer0Shape().fill(" + black + ")"}},
        {R"X(<g opacity="0.5"><path fill-opacity="0.5" d="M0 0L1 1"/></g>)X",
         false,
         {"TracedGraphicViewLayer0Shape().fill(Color(.sRGB, red: 0, green: 0, blue: 0, opacity: 0.25))"}},
        {R"X(<path fill-opacity="50%" fill="#336699" d="M0 0L1 1"/>)X",
         false,
         {"TracedGraphicViewLayer0Shape().fill(Color(.sRGB, red: 0.2, green: 0.4, blue: 0.6, opacity: 1))"}},
        {R"X(<path fill-rule="EvenOdd" d="M0 0L1 1"/>)X",
         false,
         {"TracedGraphicViewLayer0Shape().fill(" + black + ", style: FillStyle(eoFill: true))"}},
        {R"X(<g stroke-width="4" stroke-linecap="Round"><path fill="none" stroke="blue" stroke-linejoin="bevel" d="M0 0L1 1"/></g>)X",
         false,
         {"TracedGraphicViewLayer0Shape().stroke(Color(.sRGB, red: 0, green: 0, blue: 1, opacity: 1), style: "
          "StrokeStyle(lineWidth: 4 * strokeScale, lineCap: .round, lineJoin: .bevel))"}},
        {R"X(<path stroke="blue" stroke-width="0" d="M0 0L1 1"/><path fill="none" stroke="nonsense" d="M0 0L2 2"/>)X",
         false,
         {"TracedGraphicViewLayer0Shape().fill(" + black + ")"}},
        {R"X(<path fill="#f00" stroke="rgb(0,0,255)" style="stroke-opacity:0.5" d="M0 0L1 1"/><path fill="none" d="M0 0L2 2"/>)X",
         true,
         {"TracedGraphicViewLayer0Shape().fill(Color.primary)",
          "TracedGraphicViewLayer0Shape().stroke(Color.primary.opacity(0.5), style: StrokeStyle(lineWidth: 1 "
          "* "
          "strokeScale, lineCap: .butt, lineJoin: .miter))"}},
        {R"X(<path fill="url(#g)" d="M0 0L1 1"/>)X", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SVGCodeExportOptions options = kPlain;
        options.currentColor = c.currentColor;
        const std::string code = toSwiftUICode(asWritten(c.body), "", options);
        EXPECT_EQ(childrenOf(code), c.children) << code;
        const bool stroked = code.find(".stroke(") != std::string::npos;
        // GeometryReader appears exactly when something is stroked; otherwise the ZStack sits
        // directly in body.
        EXPECT_EQ(code.find("GeometryReader") != std::string::npos, stroked) << code;
        if (!stroked && !c.children.empty()) {
            EXPECT_NE(code.find("        ZStack {\n            TracedGraphicViewLayer0Shape()"),
                      std::string::npos)
                << code;
        }
    }
}

TEST(SwiftUIWritersTest, OnlyAdjacentEqualStylesShareALayer) {
    const std::string layered = toSwiftUICode(
        asWritten(
            R"X(<path fill="red" d="M0 0L1 1"/><path fill="red" d="M0 0L2 2"/><path fill="blue" d="M0 0L3 3"/>)X"
            R"X(<path fill="red" d="M0 0L4 4"/>)X"),
        "A", kPlain);
    // Red, red, blue, red gives three layers: only the first two reds are adjacent, so the last
    // red opens a layer of its own.
    EXPECT_EQ(childrenOf(layered).size(), 3u) << layered;
    EXPECT_NE(layered.find("private struct ALayer2Shape"), std::string::npos);
    EXPECT_EQ(layered.find("private struct ALayer3Shape"), std::string::npos);

    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "<path fill=\"#0000" + std::to_string(10 + i) + "\" d=\"M0 0L1 1\"/>";
    const std::string code = toSwiftUICode(asWritten(twelve), "A", kPlain);
    const auto lines = linesOf(code);
    const std::vector<std::string> expectedStart = {"        ZStack {", "            Group {"};
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 6), expectedStart);
    EXPECT_EQ(
        lines[6],
        "                ALayer0Shape().fill(Color(.sRGB, red: 0, green: 0, blue: 0.0627, opacity: 1))");
    EXPECT_EQ(lines[16], "            }");
    EXPECT_EQ(lines[17], "            Group {");
    EXPECT_EQ(lines[20], "            }");
    EXPECT_EQ(lines[21], "        }");
}

TEST(SwiftUIWritersTest, TransformsApplyAndHiddenElementsGiveNothing) {
    const std::string code = toSwiftUIShape(
        asWritten(
            R"X(<g transform="translate(5 0)"><path d="M0 0L1 1"/><path display="none" d="M9 9L8 8"/></g>)X"
            R"X(<g data-retype-backup="true"><path d="M7 7L6 6"/></g><defs><path d="M3 3L4 4"/></defs>)X"
            R"X(<rect style="visibility:hidden" width="1" height="1"/>)X"),
        "logo", kPlain);
    // The translate moves (0,0) to (5,0) and (1,1) to (6,1), giving 0.5, then 0.6 and 0.1. The
    // display:none path, the data-retype-backup group, the defs and the visibility:hidden rect add
    // nothing, and one Shape carries all the paths without paints.
    EXPECT_EQ(code,
              "import SwiftUI\n"
              "\n"
              "struct LogoShape: Shape {\n"
              "    func path(in rect: CGRect) -> Path {\n"
              "        var path = Path()\n"
              "        path.move(to: CGPoint(x: rect.minX + 0.5 * rect.width, y: rect.minY))\n"
              "        path.addLine(to: CGPoint(x: rect.minX + 0.6 * rect.width, y: rect.minY + 0.1 * "
              "rect.height))\n"
              "        return path\n"
              "    }\n"
              "}\n");
}

TEST(SwiftUIWritersTest, CurvesAndPointsOutsideTheViewBoxKeepTheirSign) {
    const std::string code =
        toSwiftUIShape(asWritten(R"X(<path d="M-1 0Q5 5 10 0C1 2 3 4 5 6Z"/>)X"), "", kPlain);
    // The negative x keeps its sign as "+ -0.1" rather than being clamped to the rect. The quad
    // control (5,5) maps to 0.5 and 0.5, and its end (10,0) maps to 1 and 0.
    EXPECT_NE(code.find("path.move(to: CGPoint(x: rect.minX + -0.1 * rect.width, y: rect.minY))"),
              std::string::npos)
        << code;
    EXPECT_NE(
        code.find("path.addQuadCurve(to: CGPoint(x: rect.minX + 1 * rect.width, y: rect.minY), control: "
                  "CGPoint(x: rect.minX + 0.5 * rect.width, y: rect.minY + 0.5 * rect.height))"),
        std::string::npos)
        << code;
    EXPECT_NE(
        code.find(
            "path.addCurve(to: CGPoint(x: rect.minX + 0.5 * rect.width, y: rect.minY + 0.6 * rect.height), "
            "control1: CGPoint(x: rect.minX + 0.1 * rect.width, y: rect.minY + 0.2 * rect.height), "
            "control2: CGPoint(x: rect.minX + 0.3 * rect.width, y: rect.minY + 0.4 * rect.height))"),
        std::string::npos)
        << code;
    EXPECT_NE(code.find("struct TracedGraphicShape: Shape {"), std::string::npos);
}

TEST(SwiftUIWritersTest, ShapeNamesEndInShape) {
    // "Shape" is appended unless the capitalised name already ends in it, checked case by case,
    // which is why "badgeshape" gains a second suffix. Digits alone give TracedGraphicShape, and
    // "shape" and "path" get "Graphic" before the suffix.
    const std::vector<std::pair<std::string, std::string>> cases = {{"logo", "LogoShape"},
                                                                    {"BadgeShape", "BadgeShape"},
                                                                    {"badgeshape", "BadgeshapeShape"},
                                                                    {"42", "TracedGraphicShape"},
                                                                    {"shape", "ShapeGraphicShape"},
                                                                    {"path", "PathGraphicShape"}};
    for (const auto& [name, structName] : cases) {
        SCOPED_TRACE(name);
        EXPECT_NE(toSwiftUIShape(asWritten(""), name, kPlain).find("struct " + structName + ": Shape {"),
                  std::string::npos);
    }
}

// A struct named like a keyword or a type the code uses would not compile or would shadow it.
TEST(SwiftUIWritersTest, ViewNamesNeverTakeATypeTheCodeUses) {
    // Each of these names is capitalised and given the suffix "Graphic", so "color" becomes
    // ColorGraphic.
    for (const char* name : {"Path", "self", "View", "Shape", "color", "GeometryReader"}) {
        SCOPED_TRACE(name);
        const std::string code = toSwiftUICode(asWritten("<path d=\"M0 0L1 1\"/>"), name, kPlain);
        std::string expected = std::string(name) + "Graphic";
        expected[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[0])));
        EXPECT_NE(code.find("struct " + expected + ": View {"), std::string::npos) << code;
    }
}

TEST(SwiftUIWritersTest, LayerNamesCannotEndTheirComment) {
    // A line feed, a C1 next-line, and the Unicode line and paragraph separators.
    const std::string code = toSwiftUICode(
        asWritten("<g id=\"Eyes&#10;import Darwin&#13;x\xC2\x85y\xE2\x80\xA8z\xE2\x80\xA9w\"><path d=\"M0 "
                  "0L1 1\"/></g>"),
        "", kPlain);
    // The entity line breaks (&#10;, &#13;) and the raw separators each turn into a space, so the
    // whole name stays on its comment line and "import Darwin" never becomes code.
    EXPECT_NE(code.find("\n// Layer: Eyes import Darwin x y z w\nprivate struct"), std::string::npos) << code;
    EXPECT_THROW(toSwiftUICode("<svg", "", kPlain), SVGRepairError);
}

}  // namespace
}  // namespace qv
