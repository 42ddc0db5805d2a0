/*
 * Checks Scoring, which compares a render with its source. scaledDimensions picks the evaluation
 * size, and computeSSIM and computeEdgeIoU measure structural and edge agreement on float planes.
 * scoreRendered fits the render, blends the two into a composite and adds an alpha term for
 * transparent sources. makeDiffHeatmap paints per-pixel differences. scoreSVG renders an SVG,
 * directly or through renderForScore then scoreRender, and adds byte and element counts.
 * referenceSSIM and referenceEdgeIoU restate both metrics over whole planes so the scorer can be
 * matched against them at many sizes.
 */
#include "engine/pipeline/scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/tests/drawn_images.h"
#include "base/svg/svg_repair_error.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

using Scoring::EvaluationSize;

// A grey float RGB image with a vertical step of `step` levels at column `at`.
std::vector<float> greyStep(std::int64_t width, std::int64_t height, std::int64_t at, float base,
                            float step) {
    // Every value starts at base; columns from at onward get base + step in all three channels, so
    // at = 0 gives a flat image.
    std::vector<float> rgb(std::size_t(width * height * 3), base);
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = at; x < width; ++x)
            for (int c = 0; c < 3; ++c) rgb[std::size_t((y * width + x) * 3 + c)] = base + step;
    return rgb;
}

// The longer side becomes max and the other is scaled and rounded, but never below 16. 1000x20
// gives 10.24, raised to 16. 3x1 gives 170.67, rounded to 171. For 10x10 with max 8 the floor of
// 16 wins over the max.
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
    // Skips every fourth byte, the alpha, so a holds the noise image's RGB values packed.
    for (std::size_t i = 0, k = 0; i < noise.pixels.size(); ++i) {
        if (i % 4 != 3)
            a[k++] = noise.pixels[i];
    }
    EXPECT_DOUBLE_EQ(Scoring::computeSSIM(a, a, 32, 24, 3), 1.0);
    // Flat planes compare only their means: (2 * 100 * 110 + C1) / (100^2 + 110^2 + C1).
    EXPECT_NEAR(Scoring::computeSSIM(flat100, flat110, 32, 24, 3), (22000 + 6.5025) / (22100 + 6.5025), 1e-4);
    // Opposed checkerboards correlate negatively; the result is clamped at 0.
    std::vector<float> checker(16 * 16), inverse(16 * 16);
    for (int i = 0; i < 256; ++i) {
        checker[i] = ((i / 16 + i % 16) % 2) ? 255.0f : 0.0f;
        inverse[i] = 255.0f - checker[i];
    }
    // The checkerboard and its inverse have negative covariance, and the result is clamped to
    // exactly 0.
    EXPECT_EQ(Scoring::computeSSIM(checker, inverse, 16, 16, 1), 0.0);
    const double similar = Scoring::computeSSIM(checker, checker, 16, 16, 1);
    EXPECT_DOUBLE_EQ(similar, 1.0);
}

// The textbook SSIM in double precision over whole planes: horizontal pass, vertical
// pass, edges extended. The scorer streams rows through rings and pairs the taps.
double referenceSSIM(const std::vector<float>& a, const std::vector<float>& b, int w, int h, int channels) {
    std::vector<double> taps(11);
    double total = 0;
    // Eleven Gaussian taps with sigma 1.5 centred on index 5.
    for (int i = 0; i < 11; ++i) total += taps[std::size_t(i)] = std::exp(-0.5 * std::pow((i - 5) / 1.5, 2));
    // Each normalized tap is rounded through float, so the reference uses float-valued weights
    // while still summing in double.
    for (double& t : taps) t = double(float(t / total));
    auto blur = [&](const std::vector<double>& plane) {
        std::vector<double> across(plane.size()), down(plane.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 11; ++k)
                    across[std::size_t(y * w + x)] += taps[std::size_t(k)] * plane[std::size_t(y * w + std::clamp(x + k - 5, 0, w - 1))];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 11; ++k)
                    down[std::size_t(y * w + x)] += taps[std::size_t(k)] * across[std::size_t(std::clamp(y + k - 5, 0, h - 1) * w + x)];
        return down;
    };
    double sum = 0;
    for (int c = 0; c < channels; ++c) {
        std::vector<double> pa, pb, paa, pbb, pab;
        for (int i = 0; i < w * h; ++i) {
            const double va = a[std::size_t(i * channels + c)], vb = b[std::size_t(i * channels + c)];
            pa.push_back(va), pb.push_back(vb), paa.push_back(va * va), pbb.push_back(vb * vb), pab.push_back(va * vb);
        }
        // Blurred means and second moments give local variances and covariance. The variances are
        // floored at 0 against rounding.
        const auto ma = blur(pa), mb = blur(pb), saa = blur(paa), sbb = blur(pbb), sab = blur(pab);
        for (std::size_t i = 0; i < ma.size(); ++i) {
            const double varA = std::max(saa[i] - ma[i] * ma[i], 0.0), varB = std::max(sbb[i] - mb[i] * mb[i], 0.0);
            const double cov = sab[i] - ma[i] * mb[i];
            // 6.5025 and 58.5225 are the usual SSIM constants (0.01 x 255) squared and (0.03 x
            // 255) squared.
            sum += (2 * ma[i] * mb[i] + 6.5025) * (2 * cov + 58.5225) /
                   ((ma[i] * ma[i] + mb[i] * mb[i] + 6.5025) * (varA + varB + 58.5225));
        }
    }
    // The mean SSIM over every pixel and channel, clamped to 0..1.
    return std::clamp(sum / (double(w) * h * channels), 0.0, 1.0);
}

TEST(ScoringTest, SSIMMatchesTheWholePlaneDefinitionAtAnySize) {
    // Sides below, at and above the window and the sixteen-value blocks of the blurs.
    struct Size { int w, h, channels; };
    for (const Size size : {Size{1, 1, 3}, Size{1, 9, 1}, Size{9, 1, 3}, Size{3, 13, 3}, Size{6, 11, 1},
                            Size{21, 12, 3}, Size{40, 33, 1}}) {
        const std::size_t n = std::size_t(size.w * size.h * size.channels);
        // Seeding with the element count makes each size's data fixed from run to run.
        std::mt19937 random{std::uint32_t(n)};
        std::vector<float> a(n), b(n);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = float(random() % 256);
            // b stays within 40 levels of a, clamped to the byte range, so the pair is similar but
            // not equal.
            b[i] = std::clamp(a[i] + float(int(random() % 81) - 40), 0.0f, 255.0f);
        }
        EXPECT_NEAR(Scoring::computeSSIM(a, b, size.w, size.h, size.channels),
                    referenceSSIM(a, b, size.w, size.h, size.channels), 2e-5)
            << size.w << "x" << size.h << "x" << size.channels;
    }
}

TEST(ScoringTest, SSIMRefusesArraysOfTheWrongLength) {
    const std::vector<float> a(4 * 4 * 3, 10.0f), shortB(4 * 4 * 3 - 1, 10.0f);
    // A b one value short is rejected with 0.
    EXPECT_EQ(Scoring::computeSSIM(a, shortB, 4, 4, 3), 0.0);
    // 48 values with channels 1 would need 16, so the length check fails and the result is 0.
    EXPECT_EQ(Scoring::computeSSIM(a, a, 4, 4, 1), 0.0);
    // Empty planes with zero size also give 0.
    EXPECT_EQ(Scoring::computeSSIM({}, {}, 0, 0, 3), 0.0);
}

TEST(ScoringTest, EdgeIoUAgreementAndTolerance) {
    const auto flat = greyStep(24, 12, 0, 200, 0);
    const auto edge = greyStep(24, 12, 10, 0, 200);
    const auto shifted1 = greyStep(24, 12, 11, 0, 200);
    const auto shifted4 = greyStep(24, 12, 14, 0, 200);
    // Neither map has edges, so they agree fully; with edges on one side only the score is 0.
    EXPECT_EQ(Scoring::computeEdgeIoU(flat, flat, 24, 12), 1.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, flat, 24, 12), 0.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, edge, 24, 12), 1.0);
    // One pixel of displacement is forgiven by the dilation, four are not.
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, shifted1, 24, 12), 1.0);
    EXPECT_EQ(Scoring::computeEdgeIoU(edge, shifted4, 24, 12), 0.0);
}

// Edge agreement over whole planes: luma, Sobel with edges extended, threshold, and
// the 3x3 neighbourhood of every edge pixel in the other map.
double referenceEdgeIoU(const std::vector<float>& a, const std::vector<float>& b, int w, int h) {
    auto edges = [&](const std::vector<float>& rgb) {
        auto luma = [&](int x, int y) {
            // Luma uses the 0.299/0.587/0.114 weights, with coordinates clamped so borders repeat.
            const float* p = rgb.data() + std::size_t((std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)) * 3);
            return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        };
        std::vector<float> magnitude;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float gx = (luma(x + 1, y - 1) + 2 * luma(x + 1, y) + luma(x + 1, y + 1)) -
                                 (luma(x - 1, y - 1) + 2 * luma(x - 1, y) + luma(x - 1, y + 1));
                const float gy = (luma(x - 1, y + 1) + 2 * luma(x, y + 1) + luma(x + 1, y + 1)) -
                                 (luma(x - 1, y - 1) + 2 * luma(x, y - 1) + luma(x + 1, y - 1));
                magnitude.push_back(std::sqrt(gx * gx + gy * gy));
            }
        const float largest = *std::max_element(magnitude.begin(), magnitude.end());
        std::vector<int> map(magnitude.size(), 0);
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = largest >= 15 && magnitude[i] >= std::max(0.18f * largest, 25.0f);
        return map;
    };
    const auto ea = edges(a), eb = edges(b);
    auto hits = [&](const std::vector<int>& e, const std::vector<int>& other) {
        long count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Rows are clamped into the image, while columns beyond either side are
                        // skipped.
                        const int nx = x + dx, ny = std::clamp(y + dy, 0, h - 1);
                        near |= nx >= 0 && nx < w && other[std::size_t(ny * w + nx)];
                    }
                count += e[std::size_t(y * w + x)] && near;
            }
        return count;
    };
    const long ca = std::count(ea.begin(), ea.end(), 1), cb = std::count(eb.begin(), eb.end(), 1);
    if (ca == 0 && cb == 0)
        return 1.0;
    if (ca == 0 || cb == 0)
        return 0.0;
    // Hits counted in both directions over the total edge count give a symmetric score from 0 to
    // 1.
    return double(hits(ea, eb) + hits(eb, ea)) / double(ca + cb);
}

TEST(ScoringTest, EdgeIoUMatchesTheWholePlaneDefinitionAtAnySize) {
    struct Size { int w, h; };
    // Includes sizes smaller than the 3x3 Sobel window in either direction.
    for (const Size size : {Size{1, 1}, Size{1, 6}, Size{6, 1}, Size{2, 2}, Size{5, 3}, Size{31, 17}, Size{64, 40}}) {
        const std::size_t n = std::size_t(size.w * size.h * 3);
        std::mt19937 random{std::uint32_t(n + 1)};
        std::vector<float> a(n), b(n);
        // Sparse bright dots on dark ground; b has them one row lower or two columns
        // further, so only some edges meet within the one-pixel slack.
        std::fill(a.begin(), a.end(), 20.0f);
        std::fill(b.begin(), b.end(), 20.0f);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                if (random() % 9 != 0)
                    continue;
                // b's dot sits one row lower and 0 or 2 columns right, kept inside the image.
                const int bx = std::min(x + int(random() % 2) * 2, size.w - 1), by = std::min(y + 1, size.h - 1);
                for (int c = 0; c < 3; ++c) {
                    a[std::size_t((y * size.w + x) * 3 + c)] = 250;
                    b[std::size_t((by * size.w + bx) * 3 + c)] = 250;
                }
            }
        EXPECT_DOUBLE_EQ(Scoring::computeEdgeIoU(a, b, size.w, size.h), referenceEdgeIoU(a, b, size.w, size.h))
            << size.w << "x" << size.h;
    }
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
        auto rgb = greyStep(40, 8, 5, 0, 200);
        for (std::int64_t y = 0; y < 8; ++y)
            for (std::int64_t x = 30; x < 40; ++x)
                for (int c = 0; c < 3; ++c) rgb[std::size_t((y * 40 + x) * 3 + c)] = 200 + small;
        return rgb;
    };
    const auto strongOnly = greyStep(40, 8, 5, 0, 200);
    // A step of 35 gives 140, under the 144 threshold, so no extra edges appear and the maps
    // agree.
    EXPECT_EQ(Scoring::computeEdgeIoU(twoSteps(35.0f), strongOnly, 40, 8), 1.0);
    // Two more edge columns in one map only: (16 + 16) / (32 + 16).
    EXPECT_NEAR(Scoring::computeEdgeIoU(twoSteps(37.0f), strongOnly, 40, 8), 2.0 / 3.0, 1e-12);
}

// Identical source and render score exactly 1 on every metric, and the 64x64 render comes back
// unchanged.
TEST(ScoringTest, RenderEqualToTheSourceScoresOne) {
    const RGBAImage logo = test::flatLogoImage(64);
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
    // SSIM of exactly 1 means the transparent render is compared as white.
    EXPECT_EQ(blank.ssim, 1.0);

    // Edges in the source, none in a flat render.
    const auto flatRender = Scoring::scoreRendered(logo, white, {64, 64}, 0.1);
    EXPECT_EQ(flatRender.edgeIoU, 0.0);
    // With no edge agreement the composite is 0.75 of the SSIM.
    EXPECT_NEAR(flatRender.composite, 0.75 * flatRender.ssim, 1e-5);
}

TEST(ScoringTest, AlphaTermCountsOnlyForTransparentSources) {
    // The source's colour is opaque-looking, the render is transparent.
    auto source = test::flatLogoImage(48);
    // Alpha 250 everywhere keeps the source opaque, so the weight argument has no effect.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 250;
    const auto render = test::solidImage(48, 48, {0, 0, 0, 0});
    const double opaque0 = Scoring::scoreRendered(source, render, {48, 48}, 0.0).ssim;
    const double opaque9 = Scoring::scoreRendered(source, render, {48, 48}, 0.9).ssim;
    EXPECT_EQ(opaque0, opaque9);

    // One pixel at 249 makes the source transparent. The SSIM then becomes (1 - w) x colour + w x
    // alpha SSIM, checked here with w = 0.1.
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
    // The 32x16 render is not enlarged; it is centred at offset 16,24 on a transparent 64x64
    // image.
    const auto fitted = Scoring::scoreRendered(source, small, {64, 64}, 0.1).renderedRGBA;
    ASSERT_EQ(fitted.width, 64);
    ASSERT_EQ(fitted.height, 64);
    auto alphaAt = [&](std::int64_t x, std::int64_t y) {
        return fitted.pixels[std::size_t((y * 64 + x) * 4 + 3)];
    };
    // Covered pixels span x 16 to 47 and y 24 to 39, and the neighbours just outside must stay
    // clear.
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
    // White against black is the largest difference. 0 and NaN both give the base colour 0,0,30,
    // and 1 gives 255,51,0.
    for (const Row& row :
         {Row{0, {0, 0, 30, 255}}, Row{0.1, {0, 40, 76, 255}}, Row{0.25, {63, 102, 145, 255}},
          Row{0.35, {119, 142, 110, 255}}, Row{0.5, {204, 229, 76, 255}}, Row{0.75, {255, 140, 19, 255}},
          Row{1, {255, 51, 0, 255}}, Row{std::nan(""), {0, 0, 30, 255}}}) {
        EXPECT_EQ(Scoring::makeDiffHeatmap(white, black, row.t).pixels, row.expected) << row.t;
    }
    const auto logo = test::flatLogoImage(20);
    const auto same = Scoring::makeDiffHeatmap(logo, logo, 4.0);
    EXPECT_EQ(same, test::solidImage(20, 20, {0, 0, 30, 255}));
    // An amplification of 4 on a full difference stops at the colour for 1.
    EXPECT_EQ(Scoring::makeDiffHeatmap(white, black, 4.0).pixels, (Pixel{255, 51, 0, 255}));
}

// Every pair of pixels is compared as it shows over white, whether both are opaque or not.
TEST(ScoringTest, HeatMapComparesPixelsOverWhite) {
    using Pixel = std::array<std::uint8_t, 4>;
    struct Pair {
        Pixel source, render, expected;
    };
    const Pair pairs[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 128}, {205, 228, 76, 255}},    // half-covered black: mid grey
        {{255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 30, 255}},          // nothing drawn over white
        {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 30, 255}},          // a clear source is white
        {{10, 200, 30, 255}, {12, 190, 35, 255}, {0, 9, 40, 255}},      // a small difference
        {{10, 200, 30, 255}, {250, 20, 200, 255}, {255, 132, 14, 255}},  // a large one
        {{200, 40, 10, 64}, {90, 60, 250, 192}, {114, 139, 187, 255}},  // both part-covered
    };
    // All six pairs sit on one row, so pair i is compared at column i.
    RGBAImage source{{}, std::int64_t(std::size(pairs)), 1}, render = source;
    for (const Pair& pair : pairs) {
        source.pixels.insert(source.pixels.end(), pair.source.begin(), pair.source.end());
        render.pixels.insert(render.pixels.end(), pair.render.begin(), pair.render.end());
    }
    // An amplification of 1 leaves each pair's own difference unscaled.
    const RGBAImage heat = Scoring::makeDiffHeatmap(source, render, 1.0);
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        const Pixel got{heat.pixels[i * 4], heat.pixels[i * 4 + 1], heat.pixels[i * 4 + 2], heat.pixels[i * 4 + 3]};
        EXPECT_EQ(got, pairs[i].expected) << "pair " << i;
    }
}

TEST(ScoringTest, HeatMapTakesTheRendersSize) {
    const auto source = test::solidImage(40, 20, {255, 255, 255, 255});
    // The heat map takes the render's 20x10 size. White against white gives the base colour
    // everywhere.
    const auto heat = Scoring::makeDiffHeatmap(source, test::solidImage(20, 10, {255, 255, 255, 255}), 4.0);
    EXPECT_EQ(heat, test::solidImage(20, 10, {0, 0, 30, 255}));
}

TEST(ScoringTest, MalformedSVGFailsBeforeRendering) {
    const auto source = test::solidImage(8, 8, {0, 0, 0, 255});
    try {
        // The unclosed rect must fail while parsing, as xmlParseFailed, with the message starting
        // with the parse-failure prefix.
        Scoring::scoreSVG("<svg xmlns='http://www.w3.org/2000/svg'><rect></svg>", source);
        FAIL() << "malformed SVG scored";
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
        EXPECT_EQ(std::string(error.what()).rfind("SVG XML parse failed: ", 0), 0u);
    }
}

TEST(ScoringTest, AnSVGTracedFromTheImageScoresHigh) {
    const RGBAImage logo = test::flatLogoImage(96);
    const auto preset = FacetorPreset::defaultPreset;
    // The SVG comes from facetor tracing with the default preset's speckle, colour, layer and path
    // settings.
    const std::string svg =
        FerroxVecBridge::traceFacetor(logo.pixels, logo.width, logo.height, filterSpeckle(preset),
                                      colorPrecision(preset), layerDifference(preset), pathPrecision(preset));
    const auto score = Scoring::scoreSVG(svg, logo);
    // A 96x96 source is scored at 512x512.
    EXPECT_EQ(score.renderedRGBA.width, 512);
    EXPECT_EQ(score.renderedRGBA.height, 512);
    EXPECT_GT(score.metrics.ssim, 0.9);
    EXPECT_GT(score.metrics.edgeIoU, 0.6);
    EXPECT_GT(score.metrics.composite, 0.9);
    // byteSize counts the SVG text's length.
    EXPECT_EQ(score.metrics.byteSize, std::int64_t(svg.size()));
    EXPECT_GT(score.metrics.elementCount, 3);

    // The same SVG against an unrelated image scores clearly lower.
    const auto unrelated = Scoring::scoreSVG(svg, test::noiseImage(96, 96, 2));
    // The same SVG against unrelated noise must score at least 0.3 lower.
    EXPECT_LT(unrelated.metrics.composite, score.metrics.composite - 0.3);
}

TEST(ScoringTest, ScoringInTwoStagesIsScoringAtOnce) {
    const RGBAImage logo = test::flatLogoImage(300);
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 300">)"
                            R"(<rect width="300" height="300" fill="#fff"/><circle cx="150" cy="150" r="90" fill="#1c7ed6"/></svg>)";
    const Scoring::SVGRender render = Scoring::renderForScore(svg, logo);
    EXPECT_EQ(render.size, (Scoring::EvaluationSize{512, 512}));
    // The root svg, the rect and the circle count as three elements.
    EXPECT_EQ(render.elementCount, 3);
    const Scoring::SVGScore staged = Scoring::scoreRender(render, logo);
    const Scoring::SVGScore whole = Scoring::scoreSVG(svg, logo);
    // Rendering and scoring separately must equal the one-step scoreSVG, metrics and render both.
    EXPECT_EQ(staged.metrics, whole.metrics);
    EXPECT_EQ(staged.renderedRGBA, whole.renderedRGBA);
    EXPECT_EQ(render.renderedRGBA, whole.renderedRGBA);
    // renderForScore also rejects malformed XML with SVGRepairError.
    EXPECT_THROW(Scoring::renderForScore("<svg", logo), SVGRepairError);
}

TEST(ScoringTest, CountsElementsAndUTF8Bytes) {
    const auto white = test::solidImage(20, 10, {255, 255, 255, 255});
    const auto empty =
        Scoring::scoreSVG(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"/>)", white);
    // A self-closing root counts as one element, and a 20x10 size becomes a 512x256 evaluation
    // size.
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
    // svg, g and title count as three; the title's text adds no element.
    EXPECT_EQ(titled.metrics.elementCount, 3);
    EXPECT_EQ(titled.metrics.byteSize, std::int64_t(withTitle.size()));
    // é encodes as two UTF-8 bytes, so byteSize is one more than the plain cafe spelling.
    EXPECT_EQ(withTitle.size(), std::string_view("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                                                 "height=\"10\"><g><title>cafe</title></g></svg>")
                                        .size() +
                                    1);
}

}  // namespace
}  // namespace qv
