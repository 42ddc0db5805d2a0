/*
 * Exercises the Scoring functions from the bottom up: evaluation-size arithmetic, then the SSIM
 * and edge-IoU metrics on synthetic float buffers, then scoreRendered on RGBA images, the
 * difference heat map, and finally scoreSVG end to end on SVG text. Float buffers are interleaved
 * per pixel, and the channel count is passed alongside them. The drawn_images helpers supply the
 * solid, logo-like and noise RGBA images. Expected values are worked out by hand from the metric
 * rules, so a change to the SSIM constant, the edge threshold or the composite weights fails a
 * specific row here rather than passing silently.
 */
#include "core/pipeline/scoring.h"

#include <gtest/gtest.h>

#include "core/pipeline/auto_router.h"
#include "core/pipeline/tests/drawn_images.h"
#include "core/svg/svg_repair_error.h"
#include "core/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

using Scoring::EvaluationSize;

// A grey float RGB image with a vertical step of `step` levels at column `at`.
std::vector<float> greyStep(std::int64_t width, std::int64_t height, std::int64_t at, float base,
                            float step) {
    // Every pixel starts at `base`, and columns from `at` onward get base + step. So at = 0 with
    // step 0 gives a flat image, and any other `at` puts the edge between columns at-1 and at.
    std::vector<float> rgb(std::size_t(width * height * 3), base);
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = at; x < width; ++x)
            for (int c = 0; c < 3; ++c) rgb[std::size_t((y * width + x) * 3 + c)] = base + step;
    return rgb;
}

// The rows show the longest side set to `max`, the other side scaled and rounded to nearest, and
// both raised to at least 16. For example, 1000x20 would give 10.24 and becomes 16, 3x1 gives
// 170.67 and rounds to 171, and a max of 8 is itself lifted to 16.
TEST(ScoringTest, EvaluationSizeScalesTheLongestSideAndKeeps16) {
    struct Row {
        std::int64_t w, h, max;
        EvaluationSize expected;
    };
    for (const Row& row :
         {Row{100, 50, 512, {512, 256}}, Row{1000, 20, 512, {512, 16}}, Row{640, 480, 512, {512, 384}},
          Row{3, 1, 512, {512, 171}}, Row{10, 10, 8, {16, 16}}}) {
        EXPECT_EQ(Scoring::scaledDimensions(row.w, row.h, row.max), row.expected) << row.w << "x" << row.h;
    }
}

TEST(ScoringTest, SSIMOfEqualOffsetAndOpposedImages) {
    const auto noise = test::noiseImage(32, 24, 5);
    std::vector<float> a(32 * 24 * 3), flat100(a.size(), 100.0f), flat110(a.size(), 110.0f);
    // Copies the RGBA noise bytes into a three-channel buffer by dropping every fourth byte, which
    // is alpha.
    for (std::size_t i = 0, k = 0; i < noise.pixels.size(); ++i) {
        if (i % 4 != 3)
            a[k++] = noise.pixels[i];
    }
    // Identical inputs must give exactly 1, not just a value close to it.
    EXPECT_DOUBLE_EQ(Scoring::computeSSIM(a, a, 32, 24, 3), 1.0);
    // Flat planes compare only their means: (2 * 100 * 110 + C1) / (100^2 + 110^2 + C1).
    EXPECT_NEAR(Scoring::computeSSIM(flat100, flat110, 32, 24, 3), (22000 + 6.5025) / (22100 + 6.5025), 1e-4);
    // Opposed checkerboards correlate negatively; the result is clamped at 0.
    std::vector<float> checker(16 * 16), inverse(16 * 16);
    for (int i = 0; i < 256; ++i) {
        // The parity of row i/16 plus column i%16 makes a one-pixel checkerboard, and `inverse`
        // swaps 0 and 255 so that every pixel is opposed.
        checker[i] = ((i / 16 + i % 16) % 2) ? 255.0f : 0.0f;
        inverse[i] = 255.0f - checker[i];
    }
    EXPECT_EQ(Scoring::computeSSIM(checker, inverse, 16, 16, 1), 0.0);
    const double similar = Scoring::computeSSIM(checker, checker, 16, 16, 1);
    EXPECT_DOUBLE_EQ(similar, 1.0);
}

// A length that does not match width·height·channels gives 0 rather than an error. Here shortB is
// one float short, and channels 1 over a 48-float buffer expects 16. An empty 0x0 image also
// scores 0.
TEST(ScoringTest, SSIMRefusesArraysOfTheWrongLength) {
    const std::vector<float> a(4 * 4 * 3, 10.0f), shortB(4 * 4 * 3 - 1, 10.0f);
    EXPECT_EQ(Scoring::computeSSIM(a, shortB, 4, 4, 3), 0.0);
    EXPECT_EQ(Scoring::computeSSIM(a, a, 4, 4, 1), 0.0);
    EXPECT_EQ(Scoring::computeSSIM({}, {}, 0, 0, 3), 0.0);
}

// `flat` has no edges, and `edge` has a 0-to-200 step at column 10. Two edge-free maps count as
// full agreement (1), while an edge against no edges scores 0.
TEST(ScoringTest, EdgeIoUAgreementAndTolerance) {
    const auto flat = greyStep(24, 12, 0, 200, 0);
    const auto edge = greyStep(24, 12, 10, 0, 200);
    const auto shifted1 = greyStep(24, 12, 11, 0, 200);
    const auto shifted4 = greyStep(24, 12, 14, 0, 200);
    EXPECT_EQ(Scoring::computeEdgeIoU(flat, flat, 24, 12), 1.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, flat, 24, 12), 0.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, edge, 24, 12), 1.0);
    // One pixel of displacement is forgiven by the dilation, four are not.
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, shifted1, 24, 12), 1.0);
    // A four-column shift is beyond what the dilation covers, so the two edge maps share no
    // pixels.
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, shifted4, 24, 12), 0.0);
}

TEST(ScoringTest, EdgeThresholdNeeds15AndAtLeastAShareOfTheStrongest) {
    const auto flat = greyStep(24, 12, 0, 100, 0);
    // Magnitude is four times the step: 3.7 -> 14.8 (no edges at all); 6 -> 24 (below the floor
    // of 25); 7 -> 28 (edges).
    EXPECT_EQ(Scoring::computeEdgeIoU(greyStep(24, 12, 10, 100, 3.7f), flat, 24, 12), 1.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(greyStep(24, 12, 10, 100, 6.0f), flat, 24, 12), 1.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(greyStep(24, 12, 10, 100, 7.0f), flat, 24, 12), 0.0);

    // Next to a step of 200 (magnitude 800, threshold 144) a second step counts from 36 up.
    auto twoSteps = [](float small) {
        // Columns 5 to 29 sit at 200 and columns 30 to 39 at 200 + small. This gives a strong step
        // at column 5 and a weaker one at column 30.
        auto rgb = greyStep(40, 8, 5, 0, 200);
        for (std::int64_t y = 0; y < 8; ++y)
            for (std::int64_t x = 30; x < 40; ++x)
                for (int c = 0; c < 3; ++c) rgb[std::size_t((y * 40 + x) * 3 + c)] = 200 + small;
        return rgb;
    };
    const auto strongOnly = greyStep(40, 8, 5, 0, 200);
    // With 35 the magnitude is 140, below the 144 threshold (0.18 of 800). Only the strong edge
    // remains, so the maps agree.
    EXPECT_EQ(Scoring::computeEdgeIoU(twoSteps(35.0f), strongOnly, 40, 8), 1.0);
    // Two more edge columns in one map only: (16 + 16) / (32 + 16).
    EXPECT_NEAR(Scoring::computeEdgeIoU(twoSteps(37.0f), strongOnly, 40, 8), 2.0 / 3.0, 1e-12);
}

TEST(ScoringTest, RenderEqualToTheSourceScoresOne) {
    const RGBAImage logo = test::flatLogoImage(64);
    // The final 0.1 is the alpha weight. Source, render and evaluation size are all 64x64 here, so
    // the render comes back unchanged.
    const auto score = Scoring::scoreRendered(logo, logo, {64, 64}, 0.1);
    EXPECT_EQ(score.ssim, 1.0);
    EXPECT_EQ(score.edgeIoU, 1.0);
    EXPECT_EQ(score.composite, 1.0);
    EXPECT_EQ(score.renderedRGBA, logo);

    // A flat white source against an empty (transparent) render: no edges on either side.
    const auto white = test::solidImage(32, 32, {255, 255, 255, 255});
    const auto empty = test::solidImage(32, 32, {0, 0, 0, 0});
    const auto blank = Scoring::scoreRendered(white, empty, {32, 32}, 0.1);
    EXPECT_EQ(blank.edgeIoU, 1.0);
    EXPECT_EQ(blank.ssim, 1.0);

    // Edges in the source, none in a flat render.
    const auto flatRender = Scoring::scoreRendered(logo, white, {64, 64}, 0.1);
    EXPECT_EQ(flatRender.edgeIoU, 0.0);
    // With edgeIoU at 0, the composite equals 0.75·ssim. Together with the first case, where both
    // metrics are 1 and the composite is 1, this fits a weight of 0.75 on SSIM and 0.25 on edge
    // IoU.
    EXPECT_NEAR(flatRender.composite, 0.75 * flatRender.ssim, 1e-5);
}

TEST(ScoringTest, AlphaTermCountsOnlyForTransparentSources) {
    // The source's colour is opaque-looking, the render is transparent.
    auto source = test::flatLogoImage(48);
    // Every pixel gets alpha 250. The equal scores under weights 0 and 0.9 show this still counts
    // as opaque, so the alpha term is left out.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 250;
    const auto render = test::solidImage(48, 48, {0, 0, 0, 0});
    const double opaque0 = Scoring::scoreRendered(source, render, {48, 48}, 0.0).ssim;
    const double opaque9 = Scoring::scoreRendered(source, render, {48, 48}, 0.9).ssim;
    EXPECT_EQ(opaque0, opaque9);

    // One pixel at 249 makes the source count as transparent. The ssim then blends 0.9 of the
    // colour SSIM with 0.1 of the alpha SSIM, which is rebuilt below from the alpha bytes.
    source.pixels[3] = 249;
    const double colourOnly = Scoring::scoreRendered(source, render, {48, 48}, 0.0).ssim;
    const double weighted = Scoring::scoreRendered(source, render, {48, 48}, 0.1).ssim;
    std::vector<float> sourceAlpha(48 * 48), renderAlpha(48 * 48, 0.0f);
    for (std::size_t i = 0; i < sourceAlpha.size(); ++i) sourceAlpha[i] = source.pixels[i * 4 + 3];
    const double alphaSSIM = Scoring::computeSSIM(sourceAlpha, renderAlpha, 48, 48, 1);
    EXPECT_LT(alphaSSIM, 0.01);
    EXPECT_NEAR(weighted, 0.9 * colourOnly + 0.1 * alphaSSIM, 2e-5);
}

TEST(ScoringTest, ARenderOfTheWrongSizeIsFittedAndCentred) {
    const auto source = test::solidImage(64, 64, {255, 255, 255, 255});
    const auto small = test::solidImage(32, 16, {10, 200, 30, 255});
    // The 32x16 render is not scaled but centred at its own size, starting at x = (64-32)/2 = 16
    // and y = (64-16)/2 = 24. So the opaque block spans x 16..47 and y 24..39, and the probes one
    // step outside it must be transparent.
    const auto fitted = Scoring::scoreRendered(source, small, {64, 64}, 0.1).renderedRGBA;
    ASSERT_EQ(fitted.width, 64);
    ASSERT_EQ(fitted.height, 64);
    auto alphaAt = [&](std::int64_t x, std::int64_t y) {
        return fitted.pixels[std::size_t((y * 64 + x) * 4 + 3)];
    };
    EXPECT_EQ(alphaAt(16, 24), 255);
    EXPECT_EQ(alphaAt(47, 39), 255);
    EXPECT_EQ(alphaAt(15, 24), 0);
    EXPECT_EQ(alphaAt(16, 23), 0);
    EXPECT_EQ(alphaAt(48, 39), 0);
    EXPECT_EQ(alphaAt(47, 40), 0);

    // Off by at most two pixels: stretched over the whole evaluation size.
    const auto nearly =
        Scoring::scoreRendered(source, test::solidImage(62, 65, {10, 200, 30, 255}), {64, 64}, 0.1);
    ASSERT_EQ(nearly.renderedRGBA.width, 64);
    // The top-left pixel being opaque shows that no transparent margin was left around the
    // stretched render.
    EXPECT_EQ(nearly.renderedRGBA.pixels[3], 255);
}

TEST(ScoringTest, HeatMapRamp) {
    const auto white = test::solidImage(1, 1, {255, 255, 255, 255});
    const auto black = test::solidImage(1, 1, {0, 0, 0, 255});
    using Pixel = std::vector<std::uint8_t>;
    // Against a full difference the amplification is t itself.
    struct Row {
        double t;
        Pixel expected;
    };
    for (const Row& row :
         {Row{0, {0, 0, 30, 255}}, Row{0.1, {0, 40, 76, 255}}, Row{0.25, {63, 102, 145, 255}},
          Row{0.35, {119, 142, 110, 255}}, Row{0.5, {204, 229, 76, 255}}, Row{0.75, {255, 140, 19, 255}},
          Row{1, {255, 51, 0, 255}}, Row{std::nan(""), {0, 0, 30, 255}}}) {
        // The NaN row expects the same colour as t = 0.
        EXPECT_EQ(Scoring::makeDiffHeatmap(white, black, row.t).pixels, row.expected) << row.t;
    }
    const auto logo = test::flatLogoImage(20);
    // Identical images give the t = 0 colour everywhere, whatever t is.
    const auto same = Scoring::makeDiffHeatmap(logo, logo, 4.0);
    EXPECT_EQ(same, test::solidImage(20, 20, {0, 0, 30, 255}));
    // Against a full difference, t = 4 yields the same colour as t = 1, so the amplification is
    // clamped.
    EXPECT_EQ(Scoring::makeDiffHeatmap(white, black, 4.0).pixels, (Pixel{255, 51, 0, 255}));
}

TEST(ScoringTest, HeatMapTakesTheRendersSize) {
    const auto source = test::solidImage(40, 20, {255, 255, 255, 255});
    // The 40x20 source is compared at the render's 20x10 size, and the heat map has that size.
    const auto heat = Scoring::makeDiffHeatmap(source, test::solidImage(20, 10, {255, 255, 255, 255}), 4.0);
    EXPECT_EQ(heat, test::solidImage(20, 10, {0, 0, 30, 255}));
}

TEST(ScoringTest, MalformedSVGFailsBeforeRendering) {
    const auto source = test::solidImage(8, 8, {0, 0, 0, 255});
    try {
        // The unclosed rect element makes XML parsing fail, and the test expects the error before
        // any rendering.
        Scoring::scoreSVG("<svg xmlns='http://www.w3.org/2000/svg'><rect></svg>", source);
        FAIL() << "malformed SVG scored";
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
        // rfind(prefix, 0) == 0 is true only when the message begins with the prefix.
        EXPECT_EQ(std::string(error.what()).rfind("SVG XML parse failed: ", 0), 0u);
    }
}

TEST(ScoringTest, AnSVGTracedFromTheImageScoresHigh) {
    const RGBAImage logo = test::flatLogoImage(96);
    const auto preset = FacetorPreset::defaultPreset;
    // The logo is traced with the default preset's settings, so the SVG should match its own
    // source closely.
    const std::string svg =
        FerroxVecBridge::traceFacetor(logo.pixels, logo.width, logo.height, filterSpeckle(preset),
                                      colorPrecision(preset), layerDifference(preset), pathPrecision(preset));
    const auto score = Scoring::scoreSVG(svg, logo);
    // The 96x96 source is evaluated at 512x512, with its longest side set to 512.
    EXPECT_EQ(score.renderedRGBA.width, 512);
    EXPECT_EQ(score.renderedRGBA.height, 512);
    EXPECT_GT(score.metrics.ssim, 0.9);
    EXPECT_GT(score.metrics.edgeIoU, 0.6);
    EXPECT_GT(score.metrics.composite, 0.9);
    // byteSize equals the length of the SVG text in bytes.
    EXPECT_EQ(score.metrics.byteSize, std::int64_t(svg.size()));
    EXPECT_GT(score.metrics.elementCount, 3);

    // The same SVG against an unrelated image scores clearly lower.
    const auto unrelated = Scoring::scoreSVG(svg, test::noiseImage(96, 96, 2));
    // The unrelated image is noise from seed 2, and its composite must fall more than 0.3 below
    // the matched one.
    EXPECT_LT(unrelated.metrics.composite, score.metrics.composite - 0.3);
}

TEST(ScoringTest, CountsElementsAndUTF8Bytes) {
    const auto white = test::solidImage(20, 10, {255, 255, 255, 255});
    const auto empty =
        Scoring::scoreSVG(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"/>)", white);
    // A self-closing root counts as one element, and the 20x10 image scales to 512x256.
    EXPECT_EQ(empty.metrics.elementCount, 1);
    EXPECT_EQ(empty.renderedRGBA.width, 512);
    EXPECT_EQ(empty.renderedRGBA.height, 256);
    // Flat white against an empty render: no edges either side, same colour.
    EXPECT_EQ(empty.metrics.edgeIoU, 1.0);
    EXPECT_EQ(empty.metrics.composite, 1.0);

    const std::string withTitle =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
        "height=\"10\"><g><title>caf\u00e9</title></g></svg>";
    const auto titled = Scoring::scoreSVG(withTitle, white);
    // The svg, g and title elements count as three. The title's text is not an element.
    EXPECT_EQ(titled.metrics.elementCount, 3);
    EXPECT_EQ(titled.metrics.byteSize, std::int64_t(withTitle.size()));
    // With UTF-8 encoding, é takes two bytes, so the text is one byte longer than the plain-e
    // version. Because byteSize counts bytes rather than characters, it matches that length.
    EXPECT_EQ(withTitle.size(), std::string_view("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                                                 "height=\"10\"><g><title>cafe</title></g></svg>")
                                        .size() +
                                    1);
}

}  // namespace
}  // namespace qv
