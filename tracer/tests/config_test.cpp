/*
 * Checks that Config::build turns configuration fields into a Pipeline of colour fitters, curve
 * passes, a compositing stage with its fitter, a frontend and optimizer passes. Each stage is
 * found by dynamic_cast on the built pipeline and its settings are read back through accessors. It
 * also checks that the name parsers map names to enums and report unknown names as Error values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "tracer/colorfit/merge.h"
#include "tracer/colorfit/quantize.h"
#include "tracer/config.h"
#include "tracer/error.h"
#include "tracer/frontend/color_cluster.h"
#include "tracer/mosaic/fit.h"

namespace qv::tracer {
namespace {

// What the library's trace entry sets.
Config system_config() {
    // The defaults of the other fields, such as fit mode, optimize level and hierarchical mode,
    // give the pipeline that the first test expects.
    Config c;
    c.filter_speckle = 4;
    c.color_precision = 6;
    c.layer_difference = 16;
    c.path_precision = std::nullopt;
    return c;
}

TEST(ConfigBuild, SystemConfigurationChain) {
    const Pipeline p = Config::build(system_config());
    ASSERT_EQ(p.color_fitters.size(), 1u);
    // With no palette and no colour limit, the only colour fitter keeps the colours found by the
    // frontend.
    EXPECT_NE(dynamic_cast<const KeepColors*>(p.color_fitters[0].get()), nullptr);
    EXPECT_TRUE(p.curve_passes.empty());

    // The spline fitter gets the corner threshold pi/3, splice threshold pi/4, length 4 and 10
    // iterations that the tests pass to fit_layer elsewhere.
    const auto* spline = dynamic_cast<const SplineFitter*>(p.compositing.curve_fitter());
    ASSERT_NE(spline, nullptr);
    EXPECT_DOUBLE_EQ(spline->corner_threshold(), std::numbers::pi / 3);
    EXPECT_DOUBLE_EQ(spline->splice_threshold(), std::numbers::pi / 4);
    EXPECT_EQ(spline->length_threshold(), 4.0);
    EXPECT_EQ(spline->max_iterations(), 10u);

    const auto* front = dynamic_cast<const ColorClusterFrontend*>(p.frontend.get());
    ASSERT_NE(front, nullptr);
    // From system_config, filter_speckle 4 gives a minimum area of 16, color_precision 6 gives a
    // shift of 2, and layer_difference 16 is passed through unchanged.
    EXPECT_EQ(front->min_area(), 16u);
    EXPECT_EQ(front->same_color_shift(), 2);
    EXPECT_EQ(front->layer_difference(), 16);

    // Without a path precision the rounding pass keeps 2 decimals; the writer has none.
    ASSERT_EQ(p.optimizer_passes.size(), 2u);
    const auto* quantize = dynamic_cast<const QuantizePass*>(p.optimizer_passes[0].get());
    ASSERT_NE(quantize, nullptr);
    EXPECT_EQ(quantize->precision(), 2u);
    EXPECT_NE(dynamic_cast<const CleanupPass*>(p.optimizer_passes[1].get()), nullptr);
    EXPECT_FALSE(p.path_precision.has_value());
    // Relative commands are on at this optimize level, but shorthands are not.
    EXPECT_TRUE(p.relative_commands);
    EXPECT_FALSE(p.shorthands);
}

// At Off, both the optimizer passes and relative commands disappear; at Full, shorthands are
// turned on as well, and the path precision 3 reaches the first quantize pass.
TEST(ConfigBuild, OptimizeLevelsAndFitModes) {
    Config c = system_config();
    c.optimize = OptimizeLevel::Off;
    c.fit_mode = FitMode::Pixel;
    Pipeline off = Config::build(c);
    EXPECT_TRUE(off.optimizer_passes.empty());
    EXPECT_FALSE(off.relative_commands);
    EXPECT_NE(dynamic_cast<const PixelFitter*>(off.compositing.curve_fitter()), nullptr);

    c.optimize = OptimizeLevel::Full;
    c.fit_mode = FitMode::Polygon;
    c.path_precision = 3;
    Pipeline full = Config::build(c);
    EXPECT_TRUE(full.relative_commands);
    EXPECT_TRUE(full.shorthands);
    EXPECT_EQ(dynamic_cast<const QuantizePass&>(*full.optimizer_passes[0]).precision(), 3u);
    EXPECT_NE(dynamic_cast<const PolygonFitter*>(full.compositing.curve_fitter()), nullptr);

    // The curve pass is created only for a positive tolerance.
    c.simplify_tolerance = 0.0;  // a tolerance of 0 adds no curve pass
    EXPECT_TRUE(Config::build(c).curve_passes.empty());
    c.simplify_tolerance = 0.5;
    const Pipeline simplified = Config::build(c);
    ASSERT_EQ(simplified.curve_passes.size(), 1u);
    const auto& pass = dynamic_cast<const SimplifyCurves&>(*simplified.curve_passes[0]);
    EXPECT_EQ(pass.tolerance(), 0.5);
    // The simplify pass uses the same corner threshold as the spline fitter, pi/3.
    EXPECT_DOUBLE_EQ(pass.corner_threshold(), std::numbers::pi / 3);
}

// In both cases MergeAdjacent runs second, after the colours have been changed, so layers that
// became equal and sit next to each other can be joined.
TEST(ConfigBuild, PaletteWinsOverQuantisationAndBothMergeRuns) {
    Config c = system_config();
    c.max_colors = 8;
    const Pipeline quantized = Config::build(c);
    ASSERT_EQ(quantized.color_fitters.size(), 2u);
    EXPECT_EQ(dynamic_cast<const AutoQuantize&>(*quantized.color_fitters[0]).max_colors(), 8u);
    EXPECT_NE(dynamic_cast<const MergeAdjacent*>(quantized.color_fitters[1].get()), nullptr);

    // Once a palette is set, FixedPalette replaces AutoQuantize, even though max_colors is still
    // 8.
    c.palette = {{1, 2, 3, 255}};
    const Pipeline snapped = Config::build(c);
    ASSERT_EQ(snapped.color_fitters.size(), 2u);
    EXPECT_EQ(dynamic_cast<const FixedPalette&>(*snapped.color_fitters[0]).palette(), c.palette);
    EXPECT_NE(dynamic_cast<const MergeAdjacent*>(snapped.color_fitters[1].get()), nullptr);
}

// Cutout compositing uses a segment fitter in place of a curve fitter, and its merge threshold is
// taken from layer_difference, here 21.
TEST(ConfigBuild, CutoutUsesSegmentFittersAndLayerDifference) {
    Config c = system_config();
    c.hierarchical = Hierarchical::Cutout;
    c.layer_difference = 21;
    const Pipeline p = Config::build(c);
    EXPECT_EQ(p.compositing.curve_fitter(), nullptr);
    EXPECT_NE(dynamic_cast<const SplineSegmentFitter*>(p.compositing.segment_fitter()), nullptr);
    EXPECT_EQ(p.compositing.merge_threshold(), 21);
    c.fit_mode = FitMode::Polygon;
    EXPECT_NE(dynamic_cast<const PolygonSegmentFitter*>(Config::build(c).compositing.segment_fitter()),
              nullptr);
}

TEST(ConfigParsers, NamesAndErrors) {
    EXPECT_EQ(parse_clustering("color-cluster"), Clustering::ColorCluster);
    EXPECT_EQ(parse_clustering("BW"), Clustering::Binary);
    EXPECT_EQ(parse_clustering("watershed"), Clustering::Watershed);
    EXPECT_EQ(parse_hierarchical("cutout"), Hierarchical::Cutout);
    EXPECT_EQ(parse_fit_mode("none"), FitMode::Pixel);
    EXPECT_EQ(parse_fit_mode("spline"), FitMode::Spline);
    EXPECT_EQ(parse_preset("poster"), Preset::Poster);

    struct Bad {
        std::function<void()> parse;
        const char* message;
    };
    // Each parser must throw an Error of kind Other whose message is the phrase followed by the
    // input, so the empty preset leaves a trailing space.
    const Bad bad[] = {{[] { parse_clustering("Color"); }, "unknown clustering Color"},
                       {[] { parse_hierarchical("Stacked"); }, "unknown hierarchical mode Stacked"},
                       {[] { parse_fit_mode("curve"); }, "unknown fit mode curve"},
                       {[] { parse_preset(""); }, "unknown preset "}};
    for (const auto& b : bad) {
        try {
            b.parse();
            // This line is reached only when the parse returned without throwing.
            ADD_FAILURE() << b.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), b.message);
            EXPECT_EQ(e.kind(), Error::Kind::Other);
        }
    }
}

}  // namespace
}  // namespace qv::tracer
