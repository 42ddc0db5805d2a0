/*
 * Tests snapBrandColors, which rewrites an SVG fill or stroke colour to the colour sampled from
 * the source image when the two are close but not equal. Each case draws a 64 x 64 source, wraps
 * shape markup in a 64 x 64 document, and checks how many paints were snapped and the rewritten
 * attribute. The rows fix which paints are candidates (opacity, defs, text, gradients, stroke
 * width), how many pixels a fill needs, and that each shape is sampled on its own. They also check
 * that untouched input comes back byte for byte unless the document first had to be normalised.
 * Unparsable text surfaces as an SVGRepairError.
 */
#include "engine/pipeline/color_snap.h"

#include <gtest/gtest.h>

#include "engine/pipeline/tests/drawn_images.h"
#include "base/svg/svg_repair_error.h"

namespace qv {
namespace {

// The viewBox equals the pixel size, so SVG units map one to one onto source pixels.
std::string document64(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)" + body +
           "</svg>";
}

// A 64 x 64 source, white, with a 4-pixel frame around the square 8..56 in `colour`.
RGBAImage framedSource(test::Colour colour) {
    // The colour is painted over 6..58 and white over 10..54 on top of it. That leaves a 4-pixel
    // band at 6..9 and 54..57, the same pixels a 4-wide stroke centred on edges 8 and 56 covers.
    auto image = test::solidImage(64, 64, {255, 255, 255, 255});
    test::fillRect(image, 6, 6, 58, 58, colour);
    test::fillRect(image, 10, 10, 54, 54, {255, 255, 255, 255});
    return image;
}

// A 48 x 48 square over pixels 8..56, shared by most rows.
const std::string kRedSquare = R"(<rect x="8" y="8" width="48" height="48" fill="#ff0000"/>)";

TEST(ColorSnapTest, FillsSnapOnlyWhenCloseButNotEqual) {
    struct Row {
        const char* name;
        std::string body;
        test::Colour source;
        // The number of paints expected to be rewritten. A null expectedFill means the output must
        // equal the input text.
        std::int64_t snapped;
        const char* expectedFill;
    };
    // The near colour 250, 10, 10 becomes #fa0a0a. The exact colour, a distant blue and the near
    // colour at alpha 239 all leave the document alone.
    const Row rows[] = {
        {"near red snaps", kRedSquare, {250, 10, 10, 255}, 1, R"(fill="#fa0a0a")"},
        {"equal colour stays", kRedSquare, {255, 0, 0, 255}, 0, nullptr},
        {"far colour stays", kRedSquare, {0, 0, 255, 255}, 0, nullptr},
        {"translucent source stays", kRedSquare, {250, 10, 10, 239}, 0, nullptr},
        {"fill-opacity 0.5 is no fill candidate",
         R"(<rect x="8" y="8" width="48" height="48" fill="#ff0000" fill-opacity="0.5"/>)",
         {250, 10, 10, 255},
         0,
         nullptr},
        {"opacity 0.5 is no candidate at all",
         R"(<rect x="8" y="8" width="48" height="48" fill="#ff0000" stroke="#ff0000" opacity="0.5"/>)",
         {250, 10, 10, 255},
         0,
         nullptr},
        {"shapes in defs are never candidates",
         "<defs>" + kRedSquare + "</defs>",
         {250, 10, 10, 255},
         0,
         nullptr},
        {"text is hidden and never snapped",
         R"(<text x="8" y="40" fill="#ff0000" font-size="40">W</text>)",
         {250, 10, 10, 255},
         0,
         nullptr},
    };
    for (const Row& row : rows) {
        const std::string svg = document64(row.body);
        // A solid source gives every sampled pixel the row's colour, so only the candidate rules
        // decide.
        const auto result = Postprocess::snapBrandColors(svg, test::solidImage(64, 64, row.source), 64);
        EXPECT_EQ(result.snapped, row.snapped) << row.name;
        if (row.expectedFill) {
            EXPECT_NE(result.svg.find(row.expectedFill), std::string::npos) << row.name << ": " << result.svg;
        } else {
            // Nothing rewritten: the input text comes back exactly, not re-serialised.
            EXPECT_EQ(result.svg, svg) << row.name;
        }
    }
}

TEST(ColorSnapTest, InheritedFillIsWrittenOnTheShape) {
    const std::string svg = document64(R"(<g fill="#00ff00"><rect x="8" y="8" width="48" height="48"/></g>)");
    // The rect has no fill of its own and inherits #00ff00 from the group. The source is 10, 250,
    // 10.
    const auto result = Postprocess::snapBrandColors(svg, test::solidImage(64, 64, {10, 250, 10, 255}), 64);
    EXPECT_EQ(result.snapped, 1);
    // The group's own attribute is left as it was.
    EXPECT_NE(result.svg.find(R"(<g fill="#00ff00">)"), std::string::npos) << result.svg;
    // The snapped value, #0afa0a, is written on the rect itself.
    EXPECT_NE(result.svg.find(R"(fill="#0afa0a")"), std::string::npos) << result.svg;
}

TEST(ColorSnapTest, StrokesCountTheirEdgePixels) {
    struct Row {
        const char* name;
        std::string body;
        std::int64_t snapped;
    };
    // Every row uses a framed source whose band is 0x30, 0x60, 0x90. A stroke of #336699 is close
    // enough to snap to #306090. A url(#g) fill is no flat colour, so the stroke is the paint
    // tried. stroke-opacity 0.98 or stroke-width 0 rules the stroke out.
    const Row rows[] = {
        {"unfilled stroked rect",
         R"(<rect x="8" y="8" width="48" height="48" fill="none" stroke="#336699" stroke-width="4"/>)", 1},
        {"gradient fill falls back to the stroke",
         R"x(<path d="M8 8H56V56H8Z" fill="url(#g)" stroke="#336699" stroke-width="4"/>)x", 1},
        {"stroke-opacity 0.98",
         R"x(<path d="M8 8H56V56H8Z" fill="url(#g)" stroke="#336699" stroke-width="4" stroke-opacity="0.98"/>)x",
         0},
        {"stroke-width 0", R"x(<path d="M8 8H56V56H8Z" fill="url(#g)" stroke="#336699" stroke-width="0"/>)x",
         0},
    };
    for (const Row& row : rows) {
        const auto result =
            Postprocess::snapBrandColors(document64(row.body), framedSource({0x30, 0x60, 0x90, 255}), 64);
        EXPECT_EQ(result.snapped, row.snapped) << row.name;
        if (row.snapped) {
            // Checked only for rows that snap; the others just need a zero count.
            EXPECT_NE(result.svg.find(R"(stroke="#306090")"), std::string::npos) << result.svg;
        }
    }
}

TEST(ColorSnapTest, AFillNeeds25InteriorSamples) {
    // Crisp 8 x 6 and 7 x 7 rects have 6 x 4 = 24 and 5 x 5 = 25 interior pixels.
    const auto source = test::solidImage(64, 64, {250, 10, 10, 255});
    // The whole source is the near colour, so the number of samples inside the shape is the only
    // thing that differs between the two calls.
    const auto small = Postprocess::snapBrandColors(
        document64(R"(<rect x="20" y="20" width="8" height="6" fill="#ff0000"/>)"), source, 64);
    EXPECT_EQ(small.snapped, 0);
    const auto enough = Postprocess::snapBrandColors(
        document64(R"(<rect x="20" y="20" width="7" height="7" fill="#ff0000"/>)"), source, 64);
    EXPECT_EQ(enough.snapped, 1);
}

TEST(ColorSnapTest, EveryShapeGetsItsOwnMedian) {
    // Two halves of the source, two shapes; the mask keeps them apart.
    auto source = test::solidImage(64, 64, {250, 10, 10, 255});
    // Right half from x = 32 becomes 10, 10, 240; the left half stays 250, 10, 10.
    test::fillRect(source, 32, 0, 64, 64, {10, 10, 240, 255});
    const std::string svg = document64(R"(<rect x="0" y="0" width="32" height="64" fill="#ff0000"/>)"
                                       R"(<rect x="32" y="0" width="32" height="64" fill="#0000ff"/>)");
    const auto result = Postprocess::snapBrandColors(svg, source, 64);
    // Each rect snaps to its own half: #fa0a0a on the left and #0a0af0 on the right.
    EXPECT_EQ(result.snapped, 2);
    EXPECT_NE(result.svg.find(R"(fill="#fa0a0a")"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(R"(fill="#0a0af0")"), std::string::npos) << result.svg;
}

TEST(ColorSnapTest, DocumentsWithUseOrTransformsAreNormalisedFirst) {
    // The rect lands on 8..56 only once the group's translate is applied.
    const std::string svg =
        document64(R"x(<g transform="translate(8 8)"><rect width="48" height="48" fill="#ff0000"/></g>)x");
    // The source is exactly #ff0000, so no colour is close-but-unequal and nothing snaps.
    const auto unchanged = Postprocess::snapBrandColors(svg, test::solidImage(64, 64, {255, 0, 0, 255}), 64);
    EXPECT_EQ(unchanged.snapped, 0);
    EXPECT_NE(unchanged.svg, svg);  // the normalised text comes back even without a snap
    const auto snapped = Postprocess::snapBrandColors(svg, test::solidImage(64, 64, {250, 10, 10, 255}), 64);
    // With a near colour, the same translated rect is sampled in the right place and snaps.
    EXPECT_EQ(snapped.snapped, 1);
}

TEST(ColorSnapTest, UnparsableTextIsARepairError) {
    try {
        // An unclosed <rect> makes the XML malformed. The two-argument call relies on the third
        // parameter's default.
        Postprocess::snapBrandColors("<svg><rect></svg>", test::solidImage(8, 8, {0, 0, 0, 255}));
        // Reached only if no exception was thrown.
        FAIL();
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
    }
}

}  // namespace
}  // namespace qv
