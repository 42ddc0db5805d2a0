/*
 * Checks the text forms of Color, the wrap-around of the eight-colour palette, HSV conversion, and
 * the checked narrowing from ColorI32 to Color. Together the cases fix the exact strings, values
 * and failure messages that callers can compare against.
 */
#include "clustering/color.h"

#include <gtest/gtest.h>

#include "clustering/failure.h"

namespace qv::clustering {
namespace {

TEST(ColorText, HexIsUpperCaseWithoutAlpha) {
    // Alpha is never written to the hex form, so the 0 alpha in the second case leaves no trace in
    // the string.
    EXPECT_EQ(Color(255, 128, 0, 255).to_hex_string(), "#FF8000");
    EXPECT_EQ(Color(10, 11, 255, 0).to_hex_string(), "#0A0BFF");
}

TEST(ColorText, RgbaStringUsesShortestAlpha) {
    EXPECT_EQ(Color(0, 0, 0, 255).to_color_string(), "rgba(0,0,0,1)");
    EXPECT_EQ(Color(1, 2, 3, 0).to_color_string(), "rgba(1,2,3,0)");
    // 128 / 255 is printed to the full precision of a double, while the alphas 255 and 0 print as
    // plain 1 and 0.
    EXPECT_EQ(Color(1, 2, 3, 128).to_color_string(), "rgba(1,2,3,0.5019607843137255)");
}

TEST(ColorPalette, WrapsEveryEight) {
    // Index 9 gives the same colour as index 1, which matches an index taken modulo 8.
    EXPECT_EQ(Color::get_palette_color(9), Color::get_palette_color(1));
    EXPECT_EQ(Color::get_palette_color(0), Color(216, 51, 74, 255));
}

TEST(ColorHsv, PrimariesAndGrey) {
    struct Case {
        Color color;
        double h, s, v;
    };
    const Case cases[] = {
        {{128, 128, 128, 255}, 0, 0, 128 / 255.0},
        {{255, 0, 0, 255}, 0, 1, 1},
        {{0, 255, 0, 255}, 1.0 / 3, 1, 1},
        {{0, 0, 255, 255}, 2.0 / 3, 1, 1},
        {{255, 0, 255, 0}, 5.0 / 6, 1, 1},  // red wins the tie with blue
        {{0, 0, 0, 255}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Hsv hsv = c.color.to_hsv();
        EXPECT_NEAR(hsv.h, c.h, 1e-12);
        EXPECT_NEAR(hsv.s, c.s, 1e-12);
        EXPECT_NEAR(hsv.v, c.v, 1e-12);
    }
}

TEST(ColorI32, ToColorChecksEachChannelInOrder) {
    EXPECT_EQ((ColorI32{1, 2, 3}.to_color()), Color(1, 2, 3, 255));
    try {
        // Both r (256) and g (-1) are out of range, but only r is named, so r is checked before g.
        ColorI32{256, -1, 0}.to_color();
        FAIL();
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed: 0 <= self.r && self.r < 256");
    }
    try {
        ColorI32{0, 0, 300}.to_color();
        FAIL();
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed: 0 <= self.b && self.b < 256");
    }
}

}  // namespace
}  // namespace qv::clustering
