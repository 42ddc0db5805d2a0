/*
 * Checks text layout through two views of the same markup. Pixel buffers from renderSvgToPixmap
 * are compared for equality or difference. Ink bounds from contentBounds on a parsed document are
 * compared against positions worked out from glyph advances and baselines. textSvg wraps every
 * snippet in a 200x60 svg root.
 */
#include <gtest/gtest.h>

#include <string>

#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/pixmap_render.h"

namespace qv::svgdoc {
namespace {

std::string textSvg(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='60'>" + body + "</svg>";
}

Rect inkBounds(const std::string& body) {
    const auto box = contentBounds(parseDocument(textSvg(body)).root);
    // When the text produces no ink the test fails, but an empty Rect is returned so the later
    // checks still run.
    EXPECT_TRUE(box.has_value()) << body;
    return box.value_or(Rect{});
}

std::vector<std::uint8_t> pixels(const std::string& body) {
    return renderSvgToPixmap(textSvg(body), 0, 0, std::nullopt, false).rgba;
}

TEST(TextLayoutTest, DefaultsAreTimesNewRomanAtTwelve) {
    const auto plain = pixels("<text x='10' y='30'>Quorvel</text>");
    // Identical pixels with an explicit Times New Roman at 12 show that those are the defaults;
    // changing only the family or only the size must change the output.
    EXPECT_EQ(plain, pixels("<text x='10' y='30' font-family='Times New Roman' font-size='12'>Quorvel</text>"));
    EXPECT_NE(plain, pixels("<text x='10' y='30' font-family='monospace' font-size='12'>Quorvel</text>"));
    EXPECT_NE(plain, pixels("<text x='10' y='30' font-size='13'>Quorvel</text>"));
    // Glyphs sit on the baseline at y = 30 and start near x = 10.
    const Rect box = inkBounds("<text x='10' y='30'>Quorvel</text>");
    EXPECT_NEAR(box.x, 10, 1.5);
    EXPECT_GT(box.bottom(), 30);  // the Q's tail descends
    // At size 12 the top of the ink sits about 8.5 units above the baseline.
    EXPECT_NEAR(box.y, 30 - 8.5, 1.5);
}

TEST(TextLayoutTest, AnchorsShiftEachChunk) {
    // The expectations take monospace at size 10 as a 6-unit advance per glyph: four glyphs span
    // 24, so middle shifts the run left 12 and end shifts it 24.
    const Rect start = inkBounds("<text x='100' y='30' font-family='monospace' font-size='10'>abcd</text>");
    const Rect middle =
        inkBounds("<text x='100' y='30' font-family='monospace' font-size='10' text-anchor='middle'>abcd</text>");
    const Rect end =
        inkBounds("<text x='100' y='30' font-family='monospace' font-size='10' text-anchor='end'>abcd</text>");
    EXPECT_NEAR(start.x - middle.x, 12, 0.1);  // half of four 6 px advances
    EXPECT_NEAR(start.x - end.x, 24, 0.2);
}

TEST(TextLayoutTest, DominantBaselinesMoveTheGlyphs) {
    const std::string text = "font-family='sans-serif' font-size='20'>Hx</text>";
    const Rect alphabetic = inkBounds("<text x='10' y='30' " + text);
    const Rect central = inkBounds("<text x='10' y='30' dominant-baseline='central' " + text);
    const Rect hanging = inkBounds("<text x='10' y='30' dominant-baseline='text-before-edge' " + text);
    // With the alphabetic baseline, H and x rest on it, so the ink bottom is y 30.
    EXPECT_NEAR(alphabetic.bottom(), 30, 0.5);
    EXPECT_NEAR(central.y + central.height / 2, 30, 1.5);  // capitals centred on y
    EXPECT_GT(hanging.y, 30);                              // all below y
}

TEST(TextLayoutTest, WhiteSpaceCollapsesUnlessPreserved) {
    // Runs of spaces, tabs and newlines collapse to one space and the ends are trimmed, even
    // across a tspan boundary. xml:space preserve keeps both spaces and widens the gap.
    const auto collapsed = pixels("<text x='10' y='30'>a b</text>");
    EXPECT_EQ(collapsed, pixels("<text x='10' y='30'>\n   a  \t\n  b   </text>"));
    EXPECT_EQ(collapsed, pixels("<text x='10' y='30'> a <tspan> b</tspan></text>"));
    EXPECT_NE(collapsed, pixels("<text x='10' y='30' xml:space='preserve'>a  b</text>"));
}

TEST(TextLayoutTest, PositionListsAndSpansPlaceCharacters) {
    const std::string mono = "font-family='monospace' font-size='10'";
    // x list: each character at its own absolute position; the rest follows the last.
    const Rect listed = inkBounds("<text " + mono + " x='10 50' y='30'>ab</text>");
    const Rect b = inkBounds("<text " + mono + " x='50' y='30'>b</text>");
    EXPECT_NEAR(listed.right(), b.right(), 0.1);
    // dx moves the pen relative to where it was; tspan positions override the text's.
    const Rect shifted = inkBounds("<text " + mono + " x='10' y='30'>a<tspan dx='20'>b</tspan></text>");
    // a starts at 10 and advances 6 to 16, then dx 20 puts b at 36.
    EXPECT_NEAR(shifted.right(), inkBounds("<text " + mono + " x='36' y='30'>b</text>").right(), 0.1);
    const Rect moved = inkBounds("<text " + mono + " x='10' y='30'><tspan x='100' y='50'>b</tspan></text>");
    EXPECT_NEAR(moved.right(), inkBounds("<text " + mono + " x='100' y='50'>b</text>").right(), 0.1);
    // The tspan's y of 50 moves the baseline down, so the ink top lies below 40.
    EXPECT_GT(moved.y, 40);
}

TEST(TextLayoutTest, TspanStylesPaintTheirOwnGlyphs) {
    const auto rgba = renderSvgToPixmap(
        textSvg("<text x='0' y='50' font-size='60' font-family='sans-serif' fill='blue'>"
                "I<tspan fill='red'>I</tspan></text>"),
        0, 0, std::nullopt, false);
    int red = 0, blue = 0;
    // Only fully opaque pixels are counted, so edge pixels blended by antialiasing do not mix the
    // two colours.
    for (std::size_t i = 0; i < rgba.rgba.size(); i += 4) {
        if (rgba.rgba[i + 3] < 255) continue;
        red += rgba.rgba[i] == 255;
        blue += rgba.rgba[i + 2] == 255;
    }
    // Both counts above 50 show that each glyph took its own fill, not one fill for the whole
    // text.
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
}

}  // namespace
}  // namespace qv::svgdoc
