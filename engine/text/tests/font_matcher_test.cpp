/*
 * Tests the font matcher on lettering with a known family, weight, size and colour, drawn by
 * letteringSVG and rasterised by render. The analysis tests check what analyzeForegroundAndInkRect
 * recovers from a recognized box: background, foreground colour and the tight ink rectangle. The
 * match tests check the full answer and the fixed fallback that unusable input gets. The probe
 * tests cover the smaller steps behind it: writing probe SVGs, first placement, clamped
 * refinement, mask overlap and rendered ink bounds.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/strings/strings.h"
#include "engine/text/font_matcher.h"
#include "engine/text/font_matcher_p.h"
#include "engine/text/font_resolution.h"
#include "engine/text/tests/rendered_lettering.h"

namespace qv::FontMatcher {
namespace {

using testing_support::letteringSVG;
using testing_support::render;

// Only the text and geometry vary; confidence is always 0.9, with no angle and an all-zero
// normalised box. The fallback test expects that same 0.9 back as the answer's confidence.
RecognizedTextBox boxOf(const std::string& text, double x, double y, double width, double height) {
    return {text, 0.9, x, y, width, height, 0, {0, 0, 0, 0}};
}

// The tight bounds of every pixel that differs from the canvas colour in the first pixel.
geometry::Rect inkBounds(const RGBAImage& image) {
    // The minima start past the far edge and the maxima at -1, so the first ink pixel sets all
    // four. An image with no ink returns a width of -image.width and a height of -image.height.
    std::int64_t minX = image.width, minY = image.height, maxX = -1, maxY = -1;
    for (std::int64_t y = 0; y < image.height; ++y) {
        for (std::int64_t x = 0; x < image.width; ++x) {
            // Pixels are row-major RGBA, four bytes each, so pixel (x, y) starts at byte (y *
            // width + x) * 4.
            const std::uint8_t* p = &image.pixels[static_cast<std::size_t>(y * image.width + x) * 4];
            // All four channels, alpha included, are compared with pixel (0, 0), so a pixel counts
            // as ink if any channel differs.
            if (std::equal(p, p + 4, image.pixels.data())) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    // The bounds are inclusive, hence the +1: columns 3 to 7 give a width of 5.
    return {double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1)};
}

// On an opaque white canvas, the box is wider and taller than the glyphs. The analysis must report
// the opaque white background and the exact fill, and shrink the box to within one pixel of the
// drawn ink on every side.
TEST(FontMatcherAnalysisTest, DarkTextOnAnOpaqueBoxHugsTheGlyphs) {
    // The arguments are the text, the 200 x 80 canvas, the drawing position, font size 40, the
    // family, the weight and the fill.
    const std::string svg = letteringSVG("Ink", 200, 80, 40, 55, 40, "Liberation Sans", 400, "#1a3c8c");
    const RGBAImage image = render(svg, 200, 80, "#ffffff");
    const geometry::Rect glyphs = inkBounds(image);
    const ForegroundAnalysis analysis = analyzeForegroundAndInkRect(image, boxOf("Ink", 30, 20, 90, 45));
    EXPECT_TRUE(analysis.hasOpaqueBG);
    EXPECT_EQ(analysis.bgRGB, (RGB{255, 255, 255}));
    EXPECT_EQ(analysis.foregroundHex, "#1a3c8c");
    // The antialiased rim is lighter than the ink and stays outside the rectangle only partly.
    EXPECT_NEAR(analysis.inkRect.x, glyphs.x, 1);
    EXPECT_NEAR(analysis.inkRect.y, glyphs.y, 1);
    EXPECT_NEAR(analysis.inkRect.right(), glyphs.right(), 1);
    EXPECT_NEAR(analysis.inkRect.bottom(), glyphs.bottom(), 1);
}

TEST(FontMatcherAnalysisTest, TransparentAndInklessBoxesTakeTheirDefaults) {
    const std::string svg = letteringSVG("Ink", 200, 80, 40, 55, 40, "Liberation Sans", 700, "#f0f0f0");
    // No background colour leaves the canvas transparent. The analysis then reports no opaque
    // background but still gives white as bgRGB, and it still recovers a fill as light as #f0f0f0.
    const RGBAImage transparent = render(svg, 200, 80, std::nullopt);
    const ForegroundAnalysis onTransparency = analyzeForegroundAndInkRect(transparent, boxOf("Ink", 30, 20, 90, 45));
    EXPECT_FALSE(onTransparency.hasOpaqueBG);
    EXPECT_EQ(onTransparency.bgRGB, (RGB{255, 255, 255}));
    EXPECT_EQ(onTransparency.foregroundHex, "#f0f0f0");

    // Nothing stands out of a plain box: the default near black, and the box itself as ink.
    RGBAImage plain{std::vector<std::uint8_t>(100 * 50 * 4, 200), 100, 50};
    // Every byte is 200, so no pixel stands out. The fractional box x of 10.5 comes back unrounded
    // as the ink rectangle.
    const ForegroundAnalysis none = analyzeForegroundAndInkRect(plain, boxOf("x", 10.5, 5, 30, 20));
    // The fallback colour's hex is the same value written out: 28, 28, 30 are 0x1c, 0x1c, 0x1e.
    EXPECT_EQ(none.fgRGB, (RGB{28, 28, 30}));
    EXPECT_EQ(none.foregroundHex, "#1c1c1e");
    EXPECT_EQ(none.inkRect, (geometry::Rect{10.5, 5, 30, 20}));
}

// Each of the six Liberation faces must be matched exactly in both family and weight, with
// confidence above 0.6 and the fill recovered. The answer must have one to three candidates, led
// by the best, with no family listed twice.
TEST(FontMatcherTest, MatchesTheFamilyAndFaceOfRenderedLettering) {
    struct Case {
        const char* family;
        int weight;
    };
    const Case cases[] = {{"Liberation Sans", 400}, {"Liberation Sans", 700}, {"Liberation Serif", 400},
                          {"Liberation Serif", 700}, {"Liberation Mono", 400}, {"Liberation Mono", 700}};
    for (const Case& c : cases) {
        // Labels any failure with the face being tried, since all six cases share the assertions.
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.weight));
        const std::string text = "Market Fresh";
        const RGBAImage image =
            render(letteringSVG(text, 520, 120, 20, 80, 52, c.family, c.weight, "#202020"), 520, 120, "#ffffff");
        // The box (16, 30, 490, 66) lies well inside the 520 x 120 canvas and encloses the drawn
        // line.
        const FontMatchResult result = match(text, image, boxOf(text, 16, 30, 490, 66));
        EXPECT_EQ(result.bestFamily, c.family);
        EXPECT_EQ(result.bestWeight, c.weight);
        EXPECT_GT(result.confidence, 0.6);
        EXPECT_EQ(result.foregroundHex, "#202020");
        ASSERT_FALSE(result.topCandidates.empty());
        EXPECT_LE(result.topCandidates.size(), 3u);
        // The first candidate's own score is copied into the expected value, so only its family
        // and weight are compared.
        EXPECT_EQ(result.topCandidates[0], (FontMatchCandidate{result.bestFamily, result.bestWeight,
                                                               result.topCandidates[0].score}));
        std::set<std::string> families;
        // Families are lowercased before insertion, so two spellings differing only in case count
        // once; equal sizes then mean no family repeats.
        for (const auto& candidate : result.topCandidates) families.insert(strings::toLower(candidate.fontFamily));
        EXPECT_EQ(families.size(), result.topCandidates.size());
        // The placement reproduces the size, 52 px, to within the rim the ink scan leaves out.
        EXPECT_NEAR(result.fontSizePerInkHeight * result.inkPixelRect.height, 52, 2.5);
    }
}

// Four kinds of unusable input must all give one and the same fixed answer. It is the first
// installed family at weight 600 as the only candidate, scored 0.5, with size ratio 1.35, zero
// offset and spacing, and confidence 0.9.
TEST(FontMatcherTest, UnusableInputGetsTheFallbackAnswer) {
    const std::vector<std::string> installed = availableLocalFontFamilies();
    // The expected family is installed.front(), so the catalogue must hold at least one family
    // before it can be used.
    ASSERT_FALSE(installed.empty());
    const RGBAImage image =
        render(letteringSVG("Fresh", 300, 80, 20, 60, 40, "Liberation Sans", 400, "#000000"), 300, 80, "#ffffff");
    // Every byte is 255, an opaque white 300 x 80 image.
    RGBAImage lowInk{std::vector<std::uint8_t>(300 * 80 * 4, 255), 300, 80};
    // A black bar over columns 20 to 199 and rows 40 to 42: ink only three pixels high. fill_n
    // sets three channels and leaves alpha at 255.
    for (int x = 20; x < 200; ++x) {
        for (int y = 40; y < 43; ++y) std::fill_n(&lowInk.pixels[(y * 300 + x) * 4], 3, 0);
    }
    // The copy keeps its 300 x 80 size while its buffer drops to 100 bytes, far short of the 96000
    // that size needs.
    RGBAImage shortBuffer = image;
    shortBuffer.pixels.resize(100);
    struct Case {
        const char* name;
        std::string text;
        // A reference, so each case points at one of the images above; they outlive the loop.
        const RGBAImage& image;
    };
    const Case cases[] = {{"ink 3 pixels high", "Fresh", lowInk},
                          {"blank text", " \n ", image},
                          {"no face covers it", "\xe4\xb8\xad\xe6\x96\x87", image},
                          {"buffer shorter than its size", "Fresh", shortBuffer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontMatchResult result = match(c.text, c.image, boxOf(c.text, 10, 30, 280, 40));
        EXPECT_EQ(result.bestFamily, installed.front());
        EXPECT_EQ(result.bestWeight, 600);
        EXPECT_EQ(result.topCandidates, (std::vector<FontMatchCandidate>{{installed.front(), 600, 0.5}}));
        // Exact comparison holds because the fallback answer is a fixed constant, not a computed
        // value.
        EXPECT_EQ(result.fontSizePerInkHeight, 1.35);
        EXPECT_EQ(result.originOffsetXRatio, 0);
        EXPECT_EQ(result.letterSpacingPerInkHeight, 0);
        EXPECT_DOUBLE_EQ(result.confidence, 0.9);
    }
}

TEST(FontMatcherProbeTest, ProbesEscapeMarkupAndWriteOnlyNoticeableSpacing) {
    // The fields are font size, x, baseline y and letter spacing, as the expected markup below
    // shows.
    const CandidatePlacement tight{20, 3.456, 30, 0.04}, spaced{20, 3, 30, 0.06};
    // Numbers are written with two decimals, so 3.456 becomes 3.46. The text and family are
    // escaped for XML, with the quote as &quot; inside the attribute. Spacing of 0.04 leaves no
    // letter-spacing attribute at all.
    EXPECT_EQ(probeSVG("a<b & c>", "Q\"&<>", 700, tight, 120, 40),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"40\" viewBox=\"0 0 120 40\">\n"
              "  <text x=\"3.46\" y=\"30.00\" font-family=\"Q&quot;&amp;&lt;&gt;\" font-size=\"20.00\" "
              "font-weight=\"700\" fill=\"#000000\">a&lt;b &amp; c&gt;</text>\n</svg>");
    // Spacing of 0.06 is written, placed just before fill; the cut-off for writing it lies between
    // 0.04 and 0.06.
    EXPECT_NE(probeSVG("ab", "Liberation Sans", 400, spaced, 120, 40).find(" letter-spacing=\"0.06\" fill"),
              std::string::npos);
    // A family with markup characters renders: the probe is well-formed.
    ReferenceEvalImage eval;
    // An all-white 120 x 40 reference whose ink rectangle is (3, 10, 100, 20).
    eval.width = 120, eval.height = 40, eval.inkX = 3, eval.inkY = 10, eval.inkWidth = 100, eval.inkHeight = 20;
    eval.grey.assign(120 * 40, 255.0f);
    PreFilteredCandidate odd{"Sans & <Co>", 400, {0, -70, 200, 70}, 2, 0, {}};
    // A score must come back for a family holding & and <, so the probe rendered from it must
    // parse.
    EXPECT_TRUE(scoreCandidate("ab", odd, {20, 3, 30, 0}, eval).has_value());
}

TEST(FontMatcherProbeTest, FirstPlacementSetsTheInkWhereTheTextMeasuresAtItsSizeAndSpacing) {
    struct Case {
        const char* text;
        double widthShare;  // the reference ink's width for its height, against the face's
    };
    // Narrower and wider references get spacing; leading blanks leave the ink to a later glyph,
    // which the spacing moves by its index.
    const Case cases[] = {{"Harbor", 1.0}, {"Harbor", 0.9}, {"Harbor", 1.1}, {" jump", 0.9}, {"  A7", 1.12}};
    const std::vector<FontPoolEntry> pool = {{"Liberation Sans", 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" " + std::to_string(c.widthShare));
        // A pool of one face yields exactly one candidate, whose path rectangle at size 100 sets
        // the face's proportions.
        const auto candidates = prefilterByAspectRatio(c.text, pool, 3);
        ASSERT_EQ(candidates.size(), 1u);
        const PreFilteredCandidate& candidate = candidates.front();
        ReferenceEvalImage eval;
        eval.inkX = 7, eval.inkY = 5, eval.inkHeight = 40;
        // The reference ink is 40 high and has the face's own width-to-height ratio times
        // widthShare. For a path 300 wide and 70 high, a share of 0.9 gives 300 * 40 / 70 * 0.9,
        // about 154.3.
        eval.inkWidth = candidate.pathRectAt100.width * 40 / candidate.pathRectAt100.height * c.widthShare;
        const CandidatePlacement placement = initialPlacement(candidate, eval);
        // Spacing appears exactly when the reference is narrower or wider than the face draws by
        // itself.
        EXPECT_EQ(placement.letterSpacing != 0, c.widthShare != 1.0);
        const auto font =
            fonts::FontDatabase::shared().resolveFont(std::string_view("Liberation Sans"), placement.fontSize, 400, false);
        const geometry::Rect ink = TextOutliner::measurePathBounds(c.text, *font, placement.letterSpacing).rect;
        EXPECT_NEAR(placement.x, eval.inkX - ink.x, 1e-9);
        EXPECT_NEAR(placement.y, eval.inkY - ink.y, 1e-9);
        EXPECT_NEAR(ink.height, eval.inkHeight, 1e-9);
    }
}

TEST(FontMatcherProbeTest, RefinementRescalesByAtMostItsClamp) {
    // The reference ink is far taller than what the first rendering draws: one step of 1.18 only.
    ReferenceEvalImage eval;
    eval.width = 180, eval.height = 120, eval.inkX = 10, eval.inkY = 10, eval.inkWidth = 150, eval.inkHeight = 100;
    eval.grey.assign(180 * 120, 255.0f);
    const CandidatePlacement initial{20, 10, 40, 1.5};
    // The reference ink of 100 is far above what size 20 draws, yet the size grows only by the
    // upper clamp 1.18. The spacing scales by the same factor, 1.5 to 1.77.
    const CandidatePlacement grown = refinePlacementWithRenderer("I", "Liberation Sans", 400, initial, eval);
    EXPECT_DOUBLE_EQ(grown.fontSize, 20 * 1.18);
    EXPECT_DOUBLE_EQ(grown.letterSpacing, 1.5 * 1.18);
    // An ink only 2 high asks for a large shrink, which the lower clamp stops at 0.85, giving size
    // 17.
    eval.inkHeight = 2;
    const CandidatePlacement shrunk = refinePlacementWithRenderer("I", "Liberation Sans", 400, initial, eval);
    EXPECT_DOUBLE_EQ(shrunk.fontSize, 20 * 0.85);
}

TEST(FontMatcherProbeTest, MaskOverlapAndRenderedInk) {
    // A pixel is ink when its grey value is below 200. The result is the shared ink count over the
    // ink count of the union.
    EXPECT_EQ(computeMaskIoU({255}, {0}), 0);
    // Neither mask has ink, which scores 1 even though the lengths differ.
    EXPECT_EQ(computeMaskIoU({255, 255}, {255}), 1);  // no ink anywhere
    // Ink lies at index 2 in the first mask and at indices 1 and 2 in the second: 1 shared out of
    // 2 gives 0.5.
    EXPECT_EQ(computeMaskIoU({0, 0, 255}, {0, 255, 255}), 0.5);
    EXPECT_EQ(computeMaskIoU({199.9f, 200}, {200, 199.9f}), 0);  // ink is darker than 200 a channel
    // Empty masks score 0, unlike masks without ink, which score 1.
    EXPECT_EQ(computeMaskIoU({}, {}), 0);

    // A 4 x 3 RGBA buffer, all white, so no ink rectangle exists.
    std::vector<std::uint8_t> pixels(4 * 3 * 4, 255);
    EXPECT_FALSE(renderedInkRect(pixels, 4, 3).has_value());
    // Grey 128 is not counted as ink; 127 is, as the next step shows.
    std::fill_n(&pixels[(1 * 4 + 2) * 4], 3, 128);  // less than half covered
    EXPECT_FALSE(renderedInkRect(pixels, 4, 3).has_value());
    std::fill_n(&pixels[(1 * 4 + 2) * 4], 3, 127);
    std::fill_n(&pixels[(2 * 4 + 3) * 4], 3, 0);
    // Ink at (2, 1) and (3, 2) gives the inclusive rectangle x 2, y 1, 2 wide and 2 high.
    EXPECT_EQ(renderedInkRect(pixels, 4, 3), (geometry::Rect{2, 1, 2, 2}));
}

}  // namespace
}  // namespace qv::FontMatcher
