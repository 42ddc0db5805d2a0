/*
 * Tests the font-resolution helpers: parsing CSS font weights, measuring outlined text with letter
 * spacing, and per-glyph ink bounds that must add up to the line's bounds and come back unchanged
 * on repeated calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/font_resolution.h"

namespace qv::TextOutliner {
namespace {

// Keywords match without case after trimming whitespace, and numbers clamp to 100 through 900. The
// fallback 321 is returned for an absent value, an empty string, relative keywords, fractions and
// malformed numbers.
TEST(FontResolutionTest, CSSWeightsFromKeywordsAndNumbers) {
    // A leading + is accepted ("+300"), but "+-5" and the letter O in "7OO" are rejected. 1000
    // clamps to 900, and 0 and -40 clamp to 100.
    const std::pair<std::optional<std::string_view>, int> cases[] = {
        {std::nullopt, 321}, {"thin", 100},  {" Hairline\n", 100}, {"ultralight", 200}, {"light", 300},
        {"book", 400},       {"MEDIUM", 500}, {"demibold", 600},   {"bold", 700},       {"heavy", 800},
        {"black", 900},      {"650", 650},    {"550", 550},        {"+300", 300},       {"1000", 900},
        {"0", 100},          {"101", 101},    {"-40", 100},        {"bolder", 321},     {"lighter", 321},
        {"450.5", 321},      {"", 321},       {"+-5", 321},        {"7OO", 321},
    };
    for (const auto& [value, weight] : cases) {
        // value_or names the absent case in the failure message.
        EXPECT_EQ(parseFontWeight(value, 321), weight) << std::string(value.value_or("(absent)"));
    }
}

// Liberation Mono at size 10 advances 6 per glyph, so "AV" is 12 wide. Spacing of 3 is added once,
// between the two glyphs, which moves the right ink edge by 3 and leaves the left edge in place.
TEST(FontResolutionTest, MeasuresOutlinesAdvanceAndSpacingBetweenGlyphs) {
    const auto font = *fonts::FontDatabase::shared().resolveFont("Liberation Mono", 10, 400, false);
    const TextMeasurement plain = measurePathBounds("AV", font, 0);
    const TextMeasurement spaced = measurePathBounds("AV", font, 3);
    EXPECT_EQ(plain.glyphCount, 2u);
    EXPECT_NEAR(plain.typographicWidth, 12, 0.01);  // 0.6 em a glyph
    EXPECT_NEAR(spaced.typographicWidth, plain.typographicWidth + 3, 1e-9);
    EXPECT_DOUBLE_EQ(spaced.rect.x, plain.rect.x);
    EXPECT_NEAR(spaced.rect.x + spaced.rect.width, plain.rect.x + plain.rect.width + 3, 1e-9);
    // y down from the baseline: capitals lie above it.
    EXPECT_LT(plain.rect.y, -6);
    // Capitals without descenders end exactly on the baseline at y 0.
    EXPECT_NEAR(plain.rect.y + plain.rect.height, 0, 0.01);
    EXPECT_GT(plain.ascent, 7);
    EXPECT_GT(plain.descent, 1);

    const TextMeasurement single = measurePathBounds("A", font, 3);
    // One glyph takes no spacing: the width stays at the bare advance of 6.
    EXPECT_NEAR(single.typographicWidth, 6, 0.01);  // no spacing after the last glyph
    const TextMeasurement blank = measurePathBounds(" ", font, 3);
    // A space counts as a glyph but draws no ink, so its rectangle stays default.
    EXPECT_EQ(blank.rect, PathRect{});
    EXPECT_EQ(blank.glyphCount, 1u);
    const TextMeasurement empty = measurePathBounds("", font, 3);
    EXPECT_EQ(empty.rect, PathRect{});
    EXPECT_EQ(empty.typographicWidth, 0);
    EXPECT_EQ(empty.glyphCount, 0u);
}

// glyphInkBounds returns one optional rectangle per glyph, empty for the space. The union of the
// rectangles must equal the line's path bounds to 1e-9.
TEST(FontResolutionTest, GlyphInkBoundsAddUpToTheLinesAndAreKeptAlike) {
    const auto font = *fonts::FontDatabase::shared().resolveFont("Liberation Serif", 37, 700, false);
    const std::string text = "Ty pe";
    const auto first = glyphInkBounds(text, font);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_FALSE(first[2].has_value());  // the space
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& glyph : first) {
        if (!glyph) continue;
        minX = std::min(minX, glyph->x), minY = std::min(minY, glyph->y);
        maxX = std::max(maxX, glyph->right()), maxY = std::max(maxY, glyph->bottom());
    }
    const PathRect line = measurePathBounds(text, font, 0).rect;
    EXPECT_NEAR(minX, line.x, 1e-9);
    EXPECT_NEAR(minY, line.y, 1e-9);
    EXPECT_NEAR(maxX, line.right(), 1e-9);
    EXPECT_NEAR(maxY, line.bottom(), 1e-9);
    // The second answer comes from the kept bounds, the glyphs placed anew.
    EXPECT_EQ(glyphInkBounds(text, font), first);
    const auto reordered = glyphInkBounds("pe Ty", font);
    ASSERT_EQ(reordered.size(), 5u);
    // "p" is glyph 0 of "pe Ty" and glyph 3 of "Ty pe". Its size matches exactly even though it
    // sits at a different position.
    EXPECT_NEAR(reordered[0]->width, first[3]->width, 1e-12);
    // "T" comes after "pe " here, so it lies to the right of "p".
    EXPECT_GT(reordered[3]->x, reordered[0]->x);
}

}  // namespace
}  // namespace qv::TextOutliner
