/*
 * Tests SVGCodeExporter's minifySVG, buildSVGSprite and buildTSXBarrel by exact string comparison.
 * svgOf wraps a body in an SVG-namespaced root, so expectations can be written as bodies. The
 * minifier cases cover number rounding in path data and attributes, blanks, comments, hidden
 * elements, empty attributes, text, script-bearing markup and malformed input. The sprite cases
 * cover symbol ids, viewBoxes and currentColor, and the barrel case covers component names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_repair_error.h"

namespace qv {
namespace {

using namespace SVGCodeExporter;

constexpr const char* kNS = R"(xmlns="http://www.w3.org/2000/svg")";

// kNS carries no leading space, so any rootAttributes must begin with one.
std::string svgOf(const std::string& body, const std::string& rootAttributes = "") {
    return std::string("<svg ") + kNS + rootAttributes + ">" + body + "</svg>";
}

TEST(SVGMinifierTest, PathDataIsRoundedAndTightened) {
    // Blanks around a comma collapse to the bare comma, other blank runs become one space, and
    // ends are trimmed. Numbers round to two decimals with trailing zeros dropped, so 30.999
    // becomes 31 and -0.0049 keeps its sign as -0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"M 10.12345 , 20.5   L 30.999,40", "M 10.12,20.5 L 31,40"},
        {"M10,20L30,40", "M10,20L30,40"},
        {"M10 20 L30 40", "M10 20 L30 40"},
        {" M1\t2\nL3 ,4 ", "M1 2 L3,4"},
        {"M1\xC2\xA0,\xC2\xA0"
         "2",
         "M1,2"},  // a no-break space is a blank too
        {"M1.23456,-0.0049", "M1.23,-0"},
    };
    for (const auto& [data, minified] : cases) {
        SCOPED_TRACE(data);
        EXPECT_EQ(minifySVG(svgOf("<path d=\"" + data + "\"/>")), svgOf("<path d=\"" + minified + "\"/>"));
    }
}

TEST(SVGMinifierTest, LongDecimalsRoundToEvenHundredthsAndExponentsStayRight) {
    // Ties round to even: 0.125 gives 0.12 and 0.375 gives 0.38. A value with no more than two
    // decimals, such as 100.0, is left as written. A negative or empty exponent still rounds its
    // mantissa, while a positive one leaves the number alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0.125", "0.12"},
        {"0.375", "0.38"},
        {"-0.004", "-0"},
        {"100.0", "100.0"},
        {"12", "12"},
        {"1.23456e-5", "1.23e-5"},
        {"1.23456e3", "1.23456e3"},  // scaled up by its exponent: rounding would change it by units
        {"1.23456E+2", "1.23456E+2"},
        {"2.34567e", "2.35e"},
        {std::string(400, '9') + ".12345", std::string(400, '9') + ".12345"},  // past a double's range
    };
    for (const auto& [value, rounded] : cases) {
        SCOPED_TRACE(value);
        // A root with nothing inside comes out self-closed.
        EXPECT_EQ(minifySVG(svgOf("", " viewBox=\"" + value + " 0 10 10\"")),
                  std::string("<svg ") + kNS + " viewBox=\"" + rounded + " 0 10 10\"/>");
    }
}

TEST(SVGMinifierTest, CleansCommentsBlankTextHiddenElementsAndEmptyAttributes) {
    const std::string svg =
        std::string("<?xml version=\"1.0\"?>\n<svg ") + kNS +
        ">\n  <!-- layer -->\n  <rect x=\"0.1234\" width=\"100.0\" class=\"\" alt=\"\"/>\n"
        "  <g display=\"none\"><path d=\"M0 0\"/></g>\n  <text> Hi  </text>\n  <g >\n  </g>\n</svg>\n";
    // The declaration, comment, blank text, display="none" group and empty class go; the empty alt
    // stays, text keeps its inner spaces, and the emptied group closes itself.
    EXPECT_EQ(minifySVG(svg), svgOf(R"(<rect x="0.12" width="100.0" alt=""/><text> Hi  </text><g/>)"));
}

TEST(SVGMinifierTest, TextKeepsItsWordsSpacesAndOrder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<text><tspan>Hello</tspan> <tspan>World</tspan></text>", "<text><tspan>Hello</tspan> <tspan>World</tspan></text>"},
        {"<text>Hi <tspan>there</tspan> &amp; &lt;you&gt;</text>", "<text>Hi <tspan>there</tspan> &amp; &lt;you&gt;</text>"},
        {"<g>\n  <text>A</text>\n</g>", "<g><text>A</text></g>"},
    };
    for (const auto& [body, minified] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(minifySVG(svgOf(body)), svgOf(minified));
    }
}

TEST(SVGMinifierTest, NothingThatRunsIsKept) {
    const std::string svg = svgOf(
        R"X(<script>alert(1)</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml"/></foreignObject>)X"
        R"X(<a href=" java&#9;script:alert(2)"><rect onclick="alert(3)" ONMOUSEOVER="x" width="1"/></a>)X"
        R"X(<set attributeName="href" to="javascript:alert(4)"/><style>&lt;/style&gt;&lt;script&gt;</style>)X",
        R"X( onload="alert(5)")X");
    // script and foreignObject vanish, as do the script-scheme href (despite its leading space and
    // tab entity), event handlers in any case (including the root's onload), and set's to. In
    // style text, "<" becomes the CSS escape "\3c ".
    EXPECT_EQ(minifySVG(svg),
              svgOf(R"(<a><rect width="1"/></a><set attributeName="href"/><style>\3c /style&gt;\3c script&gt;</style>)"));
}

TEST(SVGMinifierTest, AHiddenRootLeavesNothingAndBadTextFails) {
    // A root hidden through style yields an empty string, and unparsable input throws
    // SVGRepairError.
    EXPECT_EQ(minifySVG(std::string("<svg ") + kNS + " style=\"display:none\"><path d=\"M0 0\"/></svg>"), "");
    EXPECT_THROW(minifySVG("<svg"), SVGRepairError);
}

TEST(SVGSpriteTest, SymbolsGetUniqueSlugIdsAndTheIconsViewBox) {
    const std::vector<SVGIconInput> icons = {
        {"Home Icon",
         svgOf(R"(<path d="M0 0"/><path display="none" d="M1 1"/>)", R"( viewBox="0 0 24 24" fill="red")")},
        {"home-icon", svgOf(R"(<g><circle r="2"/></g>)", R"( width="2in" height="48pt")")},
        {"", svgOf("")},
    };
    // Ids are the prefix plus a slug; a repeated slug gets "-2", and an empty name becomes "icon".
    // Without a viewBox, width and height are converted at CSS's 96 px per inch and 4/3 px per
    // point, so 2in becomes 192 and 48pt becomes 64. With neither, 1024 is used. The hidden path
    // and the root fill are not copied.
    EXPECT_EQ(buildSVGSprite(icons, "i-", std::nullopt, false),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"display:none\">\n"
              "  <symbol id=\"i-home-icon\" viewBox=\"0 0 24 24\">\n"
              "    <path d=\"M0 0\" />\n"
              "  </symbol>\n"
              "  <symbol id=\"i-home-icon-2\" viewBox=\"0 0 192 64\">\n"
              "    <g>\n"
              "      <circle r=\"2\" />\n"
              "    </g>\n"
              "  </symbol>\n"
              "  <symbol id=\"i-icon\" viewBox=\"0 0 1024 1024\">\n"
              "\n"
              "  </symbol>\n"
              "</svg>\n");
    EXPECT_EQ(buildSVGSprite({}, "i-", std::nullopt, false),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"display:none\">\n</svg>\n");
    // One unparsable icon makes the whole sheet throw.
    EXPECT_THROW(buildSVGSprite({{"a", svgOf("")}, {"b", "<svg"}}, "", std::nullopt, false), SVGRepairError);
}

TEST(SVGSpriteTest, CurrentColorReachesTheSymbolsButNotTheRoot) {
    const std::string sheet = buildSVGSprite(
        {{"a", svgOf(R"(<path fill="#f00" d="M0 0"/>)", R"( fill="blue")")}}, "", std::nullopt, true);
    // With currentColor on, the symbol's fill becomes currentColor, and the root's blue is not
    // carried anywhere.
    EXPECT_NE(sheet.find("    <path fill=\"currentColor\" d=\"M0 0\" />\n"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("blue"), std::string::npos) << sheet;
}

TEST(SVGSpriteTest, BarrelExportsEachComponentOnce) {
    // "my-icon" and "MyIcon" both give MyIcon and are exported once; "arrow left" becomes
    // ArrowLeft, while "42" and "7" export nothing.
    EXPECT_EQ(buildTSXBarrel({"my-icon", "MyIcon", "42", "arrow left"}),
              "export { MyIcon } from \"./MyIcon\";\nexport { ArrowLeft } from \"./ArrowLeft\";\n");
    EXPECT_EQ(buildTSXBarrel({}), "");
    EXPECT_EQ(buildTSXBarrel({"7"}), "");
}

}  // namespace
}  // namespace qv
