/*
 * Checks the path geometry helpers through their public results. Path data is parsed and written
 * back as absolute M, L, Q, C and Z commands, and numbers print with at most two rounded decimals.
 * Transform lists and CSS lengths are read with fallbacks, and shape elements become paths with
 * bounding boxes. Several tests are tables of input and expected output that echo the input on
 * failure, so a broken row names itself. Shapes come from parsing a one-element document and
 * handing its root, with an outer transform, to cgPath.
 */
#include "base/svg/svg_path_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace qv {
namespace {

using namespace SVGPathGeometry;

// Round trip through parse and write, so each table row can compare text; a parse failure becomes
// nullopt rather than an empty string.
std::optional<std::string> reparsed(const char* data) {
    auto path = parseSVGPathData(data);
    if (!path) return std::nullopt;
    return svgPathData(*path);
}

TEST(SVGPathGeometry, ParsesPathData) {
    // Each row pairs raw path data with its written form, or nullopt when no path results.
    // Relative and shorthand commands come out absolute; for example, in "M10-5h5v5H0V0z", h5 from
    // (10,-5) reaches (15,-5) and v5 reaches (15,0). T reflects the previous control point about
    // the current point: (5,5) about (10,0) gives (15,-5). S without a preceding curve uses the
    // current point as its first control point.
    struct Case {
        const char* data;
        std::optional<std::string> written;
    } cases[] = {
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"10 20 L 5 5", std::nullopt},
        {"M 10 20", "M 10 20"},
        {"M0 0 L 10", "M 0 0"},
        {"m 1 1 2 2", "M 1 1 L 3 3"},
        {"M0,0L10,10", "M 0 0 L 10 10"},
        {"M0 0 L10 10 Z 5 5", "M 0 0 L 10 10 Z"},
        {"M1.5.5", "M 1.5 0.5"},
        {"M 1e2 -1E-1", "M 100 -0.1"},
        {"M 1e 2", std::nullopt},
        {"M10-5h5v5H0V0z", "M 10 -5 L 15 -5 L 15 0 L 0 0 L 0 0 Z"},
        {"M0 0 Q5 5 10 0 T20 0", "M 0 0 Q 5 5 10 0 Q 15 -5 20 0"},
        {"M0 0 C1 1 2 2 3 3 S5 5 6 6", "M 0 0 C 1 1 2 2 3 3 C 4 4 5 5 6 6"},
        {"M0 0 S1 1 2 2", "M 0 0 C 0 0 1 1 2 2"},
        {"M0 0 A5 5 0 0 1 0 0", "M 0 0"},
        {"M0 0 A0 5 0 0 1 10 0", "M 0 0 L 10 0"},
        // An unknown command ends the path, as in the renderer.
        {"M0 0 X5 L10 10", "M 0 0"},
        {"M0 0 XL10 10", "M 0 0"},
        {"L0 0 M5 5 L10 10", std::nullopt},
    };
    // A trailing command with too few arguments is dropped, an arc to its own start vanishes, and
    // a zero radius turns the arc into a line.
    for (const Case& c : cases) EXPECT_EQ(reparsed(c.data), c.written) << c.data;
}

TEST(SVGPathGeometry, ArcsBecomeCubicsEndingExactlyAtTheirEnd) {
    // The chord is 10 long but the radii are 1, so both radii are scaled up to 5, the smallest
    // circle that reaches the end.
    auto half = parseSVGPathData("M0 0 A1 1 0 0 1 10 0");
    ASSERT_TRUE(half);
    ASSERT_EQ(half->elements().size(), 3u); // radii scaled to 5: a half turn in two quarters
    // The end point is compared exactly, not within a tolerance, so the cubic approximation must
    // snap its last point to the arc's end.
    EXPECT_EQ(half->elements()[2].points[2], (PathPoint{10, 0}));
    auto box = half->pathBoundingBox();
    ASSERT_TRUE(box);
    // A half circle of radius 5 rises 5 above or below the chord, whatever the sweep direction.
    EXPECT_NEAR(box->height, 5, 1e-3);
    auto nearlyFull = parseSVGPathData("M0 0 A5 5 0 1 1 0.01 0");
    ASSERT_TRUE(nearlyFull);
    // A large-arc sweep that ends 0.01 from its start is nearly a full turn: four cubics after the
    // move.
    EXPECT_EQ(nearlyFull->elements().size(), 5u);
    // Flags need no separators: 0 and 1, then the number 10.
    EXPECT_EQ(reparsed("M0 0 A5 5 0 0110 0").value_or("").substr(0, 9), "M 0 0 C 0");
}

TEST(SVGPathGeometry, FormatsNumbers) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{3.14159, "3.14"}, {2, "2"},        {0.125, "0.12"}, {0.375, "0.38"}, {-0.004, "0"},
                 {10.5, "10.5"},    {-2.5, "-2.5"},  {NAN, "0"},      {INFINITY, "0"}, {1e20, "100000000000000000000"}};
    // The rows show ties going to the even hundredth (0.125 gives 0.12 and 0.375 gives 0.38),
    // trailing zeros dropped, negative zero, NaN and infinity printed as 0, and large values
    // written out in full without an exponent.
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
    // Every value reads as printing its rounded hundredths with two decimals would.
    std::mt19937_64 random(26);
    for (int i = 0; i < 20000; ++i) {
        // Scales a value in (-1, 1) by 2 to a power from -10 to 49, covering tiny fractions up to
        // values near 5.6e14.
        const double value = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), i % 60 - 10);
        char printed[64];
        // nearbyint in the default rounding mode sends halves to even, matching the ties in the
        // table above.
        std::snprintf(printed, sizeof printed, "%.2f", std::nearbyint(value * 100) / 100);
        std::string expected = printed;
        while (expected.back() == '0') expected.pop_back();
        if (expected.back() == '.') expected.pop_back();
        if (expected == "-0") expected = "0";
        ASSERT_EQ(formatNumber(value), expected) << value;
    }
}

TEST(SVGPathGeometry, ParsesTransformLists) {
    struct Case {
        const char* text;
        PathPoint from;
        PathPoint to;
    } cases[] = {
        {"translate(10,0) scale(2)", {1, 0}, {12, 0}},
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"skewX(45)", {0, 1}, {1, 1}},
        // Any fault leaves the whole list unused, as the renderer does.
        {"rotate(90, 10)", {1, 0}, {1, 0}},
        {"matrix(1 0 0 1 5)", {1, 1}, {1, 1}},
        {"matrix(2 0 0 2 1 1 9)", {1, 1}, {1, 1}},
        {"foo(3) translate(5)", {0, 0}, {0, 0}},
        {"translate 10", {1, 1}, {1, 1}},
        {"SCALE(2,3)", {1, 1}, {1, 1}},
    };
    // In the first row scale(2) acts first: (1,0) becomes (2,0), then translate(10,0) gives
    // (12,0). rotate(90 10 10) turns (20,10) a quarter turn about (10,10) to (10,20). Every faulty
    // list must leave its point unmoved.
    for (const Case& c : cases) {
        PathPoint mapped = parseTransform(c.text).apply(c.from);
        EXPECT_NEAR(mapped.x, c.to.x, 1e-9) << c.text;
        EXPECT_NEAR(mapped.y, c.to.y, 1e-9) << c.text;
    }
    // No transform attribute at all gives the identity.
    EXPECT_EQ(parseTransform(std::nullopt), AffineTransform{});
}

TEST(SVGPathGeometry, LengthsAndNumberLists) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12px", 12}, {" 3PT ", 4}, {"1in", 96}, {"25.4mm", 96}, {"12 px", 12}, {"7", 7},
                 {"50%", -1},  {"inf", -1},  {"px", -1},  {"2em", -1},    {"", -1},
                 // Attribute numbers are plain decimals, trimmed of Unicode white space.
                 {"0x400", -1}, {"0x400px", -1}, {"nan", -1}, {"1e999", -1}, {"\u00a012px\u3000", 12}, {".5e1", 5}};
    // The second argument is the fallback returned for anything that is not a plain length: 3pt is
    // 4px, and 1in and 25.4mm are both 96px. A space may separate number and unit, while
    // percentages, em, bare units, hex, NaN and overflowing numbers all fall back.
    for (const Case& c : cases) EXPECT_NEAR(parseCSSLength(c.text, -1), c.value, 1e-9) << c.text;
    // A missing attribute returns the fallback unchanged.
    EXPECT_EQ(parseCSSLength(std::nullopt, 3), 3);
    EXPECT_EQ(parseNumberList("1,2 3"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(parseNumberList("1e3"), (std::vector<double>{1000}));
    // With no separator, "10-5" is a single malformed piece and yields no numbers.
    EXPECT_EQ(parseNumberList("10-5"), std::vector<double>{});
    // The no-break space separates like an ASCII one, and only the hex piece is dropped while its
    // neighbours are kept.
    EXPECT_EQ(parseNumberList("1\u00a02,0x3 4"), (std::vector<double>{1, 2, 4}));
}

// Parses the element text as a whole document and converts its root, with t applied outside the
// element's own transform.
std::optional<SVGPath> shape(const std::string& element, const AffineTransform& t = {}) {
    XMLDocument doc = XMLDocument::parse(element);
    return cgPath(doc.root(), t);
}

TEST(SVGPathGeometry, BasicShapesBecomePaths) {
    // Returns the x of the first move and the y at the end of the first corner curve; for a rect
    // at the origin both equal the effective corner radius.
    auto corners = [](const std::string& rect) {
        auto path = shape(rect);
        EXPECT_TRUE(path) << rect;
        // The move starts after the top-left corner; the first curve ends below the top-right one.
        const auto& e = path->elements();
        return std::make_pair(e[0].points[0].x, e[2].points[2].y);
    };
    // With only rx given, ry takes the same value, so both corners read 5.
    EXPECT_EQ(corners("<rect width=\"40\" height=\"30\" rx=\"5\"/>"), std::make_pair(5.0, 5.0));
    // A radius of 100 is clamped to half the width (10) and to half the height (15) separately.
    EXPECT_EQ(corners("<rect width=\"20\" height=\"30\" rx=\"100\"/>"), std::make_pair(10.0, 15.0));
    // A negative rx gives square corners: four straight edges starting at x=1 and ending at 1+2=3.
    EXPECT_EQ(svgPathData(*shape("<rect x=\"1\" width=\"2\" height=\"3\" rx=\"-3\"/>")), "M 1 0 L 3 0 L 3 3 L 1 3 Z");
    EXPECT_FALSE(shape("<rect width=\"0\" height=\"3\"/>"));
    EXPECT_FALSE(shape("<circle r=\"0\"/>"));
    // A polygon with only one complete point gives no path, while the polyline below drops its
    // trailing lone 5 and keeps two points.
    EXPECT_FALSE(shape("<polygon points=\"0,0 10\"/>"));
    EXPECT_EQ(svgPathData(*shape("<polygon points=\"0,0 10,0\"/>")), "M 0 0 L 10 0 Z");
    EXPECT_EQ(svgPathData(*shape("<polyline points=\"0,0 10,0 5\"/>")), "M 0 0 L 10 0");
    // The element's translate(1 1) applies first and the outer scale(2,2) second: (0,0) goes to
    // (2,2) and (4,0) goes to (10,2).
    EXPECT_EQ(svgPathData(*shape("<line x2=\"4\" transform=\"translate(1 1)\"/>", AffineTransform::scale(2, 2))),
              "M 2 2 L 10 2");
    // A transform given in the style attribute is honoured like the attribute.
    EXPECT_EQ(svgPathData(*shape("<path d=\"M0 0L1 1\" style=\"transform: scale(3)\"/>")), "M 0 0 L 3 3");
    EXPECT_FALSE(shape("<path/>"));
    EXPECT_FALSE(shape("<text/>"));
    EXPECT_TRUE(shapeElementNames().count("polyline"));
    EXPECT_TRUE(nonRenderedElementNames().count("clipPath"));
}

TEST(SVGPathGeometry, BoundingBoxes) {
    XMLDocument doc = XMLDocument::parse("<g><path d=\"M0 0 C0 10 10 10 10 0\"/><line x1=\"1\" x2=\"5\" y1=\"2\" y2=\"2\"/>"
                                         "<circle cx=\"5\" cy=\"5\" r=\"2\"/><use/></g>");
    auto children = doc.root().childElements();
    auto curve = boundingBox(children[0], {});
    ASSERT_TRUE(curve);
    // The curve is y = 30t(1-t), which peaks at t=0.5 with 7.5, while its control points reach 10.
    EXPECT_NEAR(curve->height, 7.5, 1e-9); // the curve's extreme, not its control points
    // A horizontal line has zero height but still has a box, starting at (1,2) with width 4.
    EXPECT_EQ(boundingBox(children[1], {}), (PathRect{1, 2, 4, 0}));
    auto circle = boundingBox(children[2], AffineTransform::translate(10, 0));
    ASSERT_TRUE(circle);
    // The circle spans x from 3 to 7, and the transform shifts it by 10, so it starts at 13.
    EXPECT_NEAR(circle->x, 13, 1e-9);
    EXPECT_NEAR(circle->width, 4, 1e-9);
    // A use element has no geometry of its own here, so there is no box.
    EXPECT_FALSE(boundingBox(children[3], {}));
}

} // namespace
} // namespace qv
