/*
 * Checks the palette step: quantizePalette, nearestHex, colorDistance and applyPaletteTransform
 * with a target palette, a colour limit, monochrome output and CSS variables. Each transform wraps
 * its body in the namespaced root and compares the whole result. The cases pin the chosen colours
 * and the rounding of merged values.
 */
#include "base/svg/svg_edit.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const std::string kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\">";

std::string transform(const std::string& body, std::optional<std::vector<std::string>> palette,
                      std::optional<std::int64_t> maxColors = std::nullopt, bool monochrome = false,
                      bool cssVars = false) {
    // Passes the target palette, colour limit, monochrome flag and CSS variable flag straight
    // through.
    return SVGEdit::applyPaletteTransform(kOpen + body + "</svg>", palette, maxColors, monochrome, cssVars);
}

TEST(SVGPalette, QuantizerMergesNearColoursByWeight) {
    std::vector<SVGColorEntry> colors = {{"#ff0000", 5}, {"#ff1010", 1}, {"#0000ff", 1}};
    // Colours merge as count-weighted means: five #ff0000 and one #ff1010 give green (0·5+16)/6 =
    // 2.67, which rounds to 3, hence #ff0303. Asking for at least as many colours as given returns
    // them unchanged in input order.
    EXPECT_EQ(SVGEdit::quantizePalette(colors, 2), (std::vector<std::string>{"#ff0303", "#0000ff"}));
    // One colour: the count-weighted mean of everything (218.57, 2.29, 38.71 rounded).
    EXPECT_EQ(SVGEdit::quantizePalette(colors, 1), (std::vector<std::string>{"#db0227"}));
    EXPECT_EQ(SVGEdit::quantizePalette(colors, 3), (std::vector<std::string>{"#ff0000", "#ff1010", "#0000ff"}));
    EXPECT_EQ(SVGEdit::quantizePalette({}, 3), std::vector<std::string>{});
}

TEST(SVGPalette, NearestHexUsesTheWeightedDistanceAndEarliestOnTies) {
    // Ties are resolved by list order, as the swapped pair shows.
    EXPECT_EQ(SVGEdit::nearestHex("#333333", {"#000000", "#ffffff"}), "#000000");
    EXPECT_EQ(SVGEdit::nearestHex("#cccccc", {"#000000", "#ffffff"}), "#ffffff");
    // Both greys lie at exactly the same weighted distance: the earlier one wins.
    EXPECT_EQ(SVGEdit::nearestHex("#808080", {"#909090", "#707070"}), "#909090");
    EXPECT_EQ(SVGEdit::nearestHex("#808080", {"#707070", "#909090"}), "#707070");
    // Only the red term is exercised here: a red difference of 255 with a mean red of 127.5 is
    // weighted by 2 + 127.5/256.
    EXPECT_DOUBLE_EQ(SVGEdit::colorDistance(0, 0, 0, 255, 0, 0), (2 + 127.5 / 256) * 255 * 255);
}

TEST(SVGPalette, TargetPaletteSnapsEveryHexPaintOutsideBackups) {
    // Palette entries are normalised, and invalid or repeated ones are ignored. Every hex paint
    // snaps to the nearest entry, including gradient stops in defs, so #333 goes to #000000 and
    // #CCCCCC to #ffffff. Named colours, none and url() stay, as do backup groups.
    std::string out = transform(
        "<defs><linearGradient id=\"g\"><stop stop-color=\"#333\"/></linearGradient></defs>"
        "<path fill=\"#CCCCCC\" stroke=\"#333333\"/><path fill=\"red\"/><path fill=\"none\"/><path fill=\"url(#g)\"/>"
        "<g data-retype-backup=\"true\"><path fill=\"#333333\"/></g>",
        std::vector<std::string>{"#000", "bogus", "#FFFFFF", "#000000"});
    EXPECT_EQ(out, kOpen +
                       "<defs><linearGradient id=\"g\"><stop stop-color=\"#000000\"/></linearGradient></defs>"
                       "<path fill=\"#ffffff\" stroke=\"#000000\"/><path fill=\"red\"/><path fill=\"none\"/>"
                       "<path fill=\"url(#g)\"/><g data-retype-backup=\"true\"><path fill=\"#333333\"/></g></svg>");
    // Without a single valid entry colours are only normalised; maxColors is ignored then.
    EXPECT_EQ(transform("<path fill=\"#ABC\"/><path fill=\"#000\"/>", std::vector<std::string>{"", "x"}, 1),
              kOpen + "<path fill=\"#aabbcc\"/><path fill=\"#000000\"/></svg>");
}

TEST(SVGPalette, MaxColorsReducesAndAlsoMovesUncountedColours) {
    std::string body = "<path fill=\"#ff0000\"/><path fill=\"#ff0000\"/><path fill=\"#ff0000\"/><path fill=\"#ff0000\"/>"
                       "<path fill=\"#ff0000\"/><path fill=\"#ff1010\"/><path fill=\"#0000ff\"/>"
                       "<clipPath><rect fill=\"#0000fe\"/></clipPath>";
    // Counts come from inspection, which leaves out the clipPath, but the mapping reaches every
    // paint, so #0000fe there snaps to #0000ff.
    std::string out = transform(body, std::nullopt, 2);
    EXPECT_EQ(out.find("#ff1010"), std::string::npos);
    EXPECT_EQ(out.find("#0000fe"), std::string::npos);
    EXPECT_NE(out.find("<path fill=\"#ff0303\"/><path fill=\"#0000ff\"/><clipPath><rect fill=\"#0000ff\"/>"),
              std::string::npos) << out;
    // A limit of 0, or one no smaller than the number of colours, only normalises.
    EXPECT_EQ(transform("<path fill=\"#FFF\"/>", std::nullopt, 5), kOpen + "<path fill=\"#ffffff\"/></svg>");
    EXPECT_EQ(transform("<path fill=\"#FFF\"/>", std::nullopt, 0), kOpen + "<path fill=\"#ffffff\"/></svg>");
}

TEST(SVGPalette, MonochromeTakesTheTextColour) {
    // With other colours present, white stays as a background and everything else becomes
    // currentColor. A document that is white alone turns white into currentColor too.
    EXPECT_EQ(transform("<rect fill=\"#fff\"/><path fill=\"#000\" stroke=\"#123456\"/>", std::nullopt, std::nullopt, true),
              kOpen + "<rect fill=\"#ffffff\"/><path fill=\"currentColor\" stroke=\"currentColor\"/></svg>");
    EXPECT_EQ(transform("<rect fill=\"#fff\"/>", std::nullopt, std::nullopt, true),
              kOpen + "<rect fill=\"currentColor\"/></svg>");
}

TEST(SVGPalette, CssVariablesKeepTheirHexFallback) {
    // Variables are numbered by first use, and repeats reuse their number. White is left as plain
    // hex while other colours exist.
    EXPECT_EQ(transform("<path fill=\"#112233\"/><path fill=\"#445566\" stroke=\"#FFF\"/><path fill=\"#112233\"/>",
                        std::nullopt, std::nullopt, false, true),
              kOpen + "<path fill=\"var(--brand-color-1, #112233)\"/>"
                      "<path fill=\"var(--brand-color-2, #445566)\" stroke=\"#ffffff\"/>"
                      "<path fill=\"var(--brand-color-1, #112233)\"/></svg>");
    // In an all-white document white is a brand colour like any other.
    EXPECT_EQ(transform("<path fill=\"#fff\"/>", std::nullopt, std::nullopt, false, true),
              kOpen + "<path fill=\"var(--brand-color-1, #ffffff)\"/></svg>");
}

} // namespace
} // namespace qv
