/*
 * Checks the router from its tables inward: the preset table and its raw values, the size of the
 * measurement copy, the decision thresholds fed with hand-set features, the short labels, then the
 * features measured from whole images and the JSON form of a decision. The decision tests call
 * decide directly, so they pin the thresholds apart from feature measurement, while the route and
 * analyzeRoutingFeatures tests use solid or drawn images whose features can be worked out by hand.
 */
#include "engine/pipeline/auto_router.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/pipeline/tests/drawn_images.h"

namespace qv {
namespace {

using nlohmann::ordered_json;

TEST(FacetorPresetTest, RawValuesAndTracerParameters) {
    struct Row {
        FacetorPreset preset;
        const char* raw;
        int speckle, precision, difference, pathPrecision;
    };
    // Each row ties one preset to its raw string and its four tracer parameters, and checks the
    // raw string both ways and through JSON.
    for (const Row& row : {Row{FacetorPreset::defaultPreset, "default", 4, 6, 16, 3},
                           Row{FacetorPreset::bwLineArt, "bw_line_art", 2, 4, 32, 4},
                           Row{FacetorPreset::photoDetailed, "photo_detailed", 2, 8, 8, 3}}) {
        EXPECT_EQ(rawValue(row.preset), row.raw);
        EXPECT_EQ(facetorPresetFromRaw(row.raw), row.preset);
        EXPECT_EQ(ordered_json(row.preset).get<FacetorPreset>(), row.preset);
        EXPECT_EQ(filterSpeckle(row.preset), row.speckle);
        EXPECT_EQ(colorPrecision(row.preset), row.precision);
        EXPECT_EQ(layerDifference(row.preset), row.difference);
        EXPECT_EQ(pathPrecision(row.preset), row.pathPrecision);
    }
    // Raw values must match exactly, so a camel-case or capitalised spelling gives no preset.
    EXPECT_FALSE(facetorPresetFromRaw("bwLineArt"));
    EXPECT_FALSE(facetorPresetFromRaw("Default"));
}

// The longer side is scaled to 160 when it is larger, and a side that would fall below 3 is raised
// to 3.
TEST(AutoRouterTest, MeasurementCopyIsAtMost160AndAtLeast3ASide) {
    using Size = AutoRouter::MeasurementSize;
    EXPECT_EQ(AutoRouter::measurementSize(1000, 500), (Size{160, 80}));
    EXPECT_EQ(AutoRouter::measurementSize(100, 50), (Size{100, 50}));
    EXPECT_EQ(AutoRouter::measurementSize(2, 2), (Size{3, 3}));
    // The short side comes to 160 * 10 / 2000 = 0.8, so it is raised to the floor of 3.
    EXPECT_EQ(AutoRouter::measurementSize(2000, 10), (Size{160, 3}));
    // An empty size still comes out at the 3 a side floor.
    EXPECT_EQ(AutoRouter::measurementSize(0, 0), (Size{3, 3}));
    // 160 * 100 / 320 = 50 exactly; 160 * 3 / 960 = 0.5 rounds to the even 0, then 3.
    EXPECT_EQ(AutoRouter::measurementSize(320, 100), (Size{160, 50}));
    EXPECT_EQ(AutoRouter::measurementSize(960, 3), (Size{160, 3}));
}

// Features handed to decide, with the mode, preset and confidence expected back.
struct RuleCase {
    const char* name;
    std::int64_t colours;
    double smooth, texture, ink;
    NativeTraceMode mode;
    FacetorPreset preset;
    double confidence;
};

TEST(AutoRouterTest, DecisionRulesAtTheirThresholds) {
    const auto photo = NativeTraceMode::facetor, model = NativeTraceMode::accurate;
    const auto P = FacetorPreset::photoDetailed, L = FacetorPreset::bwLineArt,
               D = FacetorPreset::defaultPreset;
    // The rows come in pairs on either side of one threshold: 480 colours alone, 260 colours with
    // smoothness 0.14, texture 0.24 from 320 colours, smoothness 0.24 alone, and line art at 40
    // colours or fewer with ink 0.9. Photographic confidence grows with the features and stops at
    // 0.98; the model path gives 0.92, or 0.9 for line art.
    const RuleCase cases[] = {
        {"many colours alone", 500, 0, 0, 0, photo, P, 0.9283},
        {"colour count 480", 480, 0, 0, 0, photo, P, 0.92},
        {"colour count 479", 479, 0, 0, 0, model, D, 0.92},
        {"260 colours with smoothness 0.14", 260, 0.14, 0, 0, photo, P, 0.8913},
        {"259 colours with smoothness 0.14", 259, 0.14, 0, 0, model, D, 0.92},
        {"260 colours just below 0.14", 260, 0.13999, 0, 0, model, D, 0.92},
        {"300 colours, smoothness 0.15", 300, 0.15, 0, 0, photo, P, 0.9125},
        {"texture from 320 colours", 320, 0, 0.24, 0, photo, P, 0.8533},
        {"texture just below 0.24", 320, 0, 0.23999, 0, model, D, 0.92},
        {"texture below 320 colours", 319, 0, 0.9, 0, model, D, 0.92},
        {"texture ignored at 300 colours, not line art either", 300, 0.13, 0.5, 0.95, model, D, 0.92},
        {"smoothness 0.24 alone", 0, 0.24, 0, 1, photo, P, 0.828},
        {"smoothness just below 0.24", 0, 0.23999, 0, 1, model, L, 0.9},
        {"confidence capped", 1000, 0.3, 0, 0, photo, P, 0.98},
        {"line art at 40 colours and ink 0.9", 40, 0, 0, 0.9, model, L, 0.9},
        {"41 colours is not line art", 41, 0, 0, 1, model, D, 0.92},
        {"ink just below 0.9", 2, 0, 0, 0.89999, model, D, 0.92},
    };
    for (const RuleCase& c : cases) {
        // The fifth feature is the alpha fraction, held at 0 in every case.
        const RoutingFeatures features{c.colours, c.smooth, c.texture, c.ink, 0};
        // The elapsed time is only carried into the decision, so any value works as a check.
        const RouteDecision decision = AutoRouter::decide(features, 1.25);
        EXPECT_EQ(decision.selectedMode, c.mode) << c.name;
        EXPECT_EQ(decision.facetorPreset, c.preset) << c.name;
        EXPECT_DOUBLE_EQ(decision.confidence, c.confidence) << c.name;
        EXPECT_EQ(decision.features, features) << c.name;
        EXPECT_EQ(decision.elapsedMs, 1.25);
        // The expected reason follows the mode first and then, on the model path, the preset.
        const std::string_view reason = c.mode == photo ? AutoRouter::kPhotographicReason
                                        : c.preset == L ? AutoRouter::kLineArtReason
                                                        : AutoRouter::kFlatGeometryReason;
        EXPECT_EQ(decision.reason, reason) << c.name;
    }
}

// Both accurate and automatic modes share one label.
TEST(AutoRouterTest, ShortLabelFollowsTheMode) {
    RouteDecision decision;
    decision.selectedMode = NativeTraceMode::accurate;
    EXPECT_EQ(decision.shortLabel(), "Auto → Semantic AI");
    decision.selectedMode = NativeTraceMode::automatic;
    EXPECT_EQ(decision.shortLabel(), "Auto → Semantic AI");
    decision.selectedMode = NativeTraceMode::facetor;
    EXPECT_EQ(decision.shortLabel(), "Auto → Vurur Arizu");
    decision.selectedMode = NativeTraceMode::fast;
    EXPECT_EQ(decision.shortLabel(), "Auto → Fast AI");
}

// None of these has a visible pixel: an empty image, a buffer one value short of its size, a fully
// transparent image, and one at alpha 19. Each gives all-zero features with an alpha fraction of 1
// and the default model route.
TEST(AutoRouterTest, ImagesWithoutVisiblePixelsRouteToTheDefaultModelPath) {
    // Dropping the last value leaves the buffer shorter than width * height * 4.
    RGBAImage shortBuffer = test::solidImage(10, 10, {0, 0, 0, 255});
    shortBuffer.pixels.pop_back();
    const RGBAImage images[] = {RGBAImage{}, shortBuffer, test::solidImage(40, 25, {255, 0, 0, 0}),
                                test::solidImage(300, 200, {0, 0, 0, 19})};
    for (const RGBAImage& image : images) {
        const RouteDecision decision = AutoRouter::route(image);
        EXPECT_EQ(decision.features, (RoutingFeatures{0, 0, 0, 0, 1.0})) << image.width;
        EXPECT_EQ(decision.selectedMode, NativeTraceMode::accurate);
        EXPECT_EQ(decision.facetorPreset, FacetorPreset::defaultPreset);
        EXPECT_EQ(decision.confidence, 0.92);
        EXPECT_GE(decision.elapsedMs, 0.0);
    }
}

// A solid 12 x 12 image counts as ink only when its channels spread by at most 26 and its luma is
// at most 92 or at least 184. Grey 92 has luma (54 + 183 + 19) * 92 / 256 = 92, so it is dark ink
// and 93 is not; red has the dark luma 53 but a spread of 255; (30, 56, 30) spreads 26 and (30,
// 57, 30) spreads 27. Black at alpha 20 over white comes to about 235, light enough to count.
TEST(AutoRouterTest, MonochromeInkNeedsANeutralDarkOrLightPixel) {
    struct Row {
        test::Colour colour;
        double ink;
    };
    // Luma is (54 R + 183 G + 19 B) / 256; ink needs a spread of at most 26.
    for (const Row& row :
         {Row{{0, 0, 0, 255}, 1}, Row{{255, 255, 255, 255}, 1}, Row{{92, 92, 92, 255}, 1},
          Row{{93, 93, 93, 255}, 0}, Row{{183, 183, 183, 255}, 0}, Row{{184, 184, 184, 255}, 1},
          Row{{255, 0, 0, 255}, 0}, Row{{30, 56, 30, 255}, 1}, Row{{30, 57, 30, 255}, 0},
          // Half-transparent black composites to grey 127 over white.
          Row{{0, 0, 0, 128}, 0}, Row{{0, 0, 0, 20}, 1}}) {
        const RoutingFeatures f = AutoRouter::analyzeRoutingFeatures(test::solidImage(12, 12, row.colour));
        EXPECT_EQ(f.monochromeInkRatio, row.ink) << int(row.colour[0]) << "," << int(row.colour[1]);
        // One flat colour fills one bin and has no gradient.
        EXPECT_EQ(f.quantizedColorCount, 1);
        EXPECT_EQ(f.alphaFraction, 0.0);
        EXPECT_EQ(f.gradientSmoothnessRatio, 0.0);
    }
}

// Half of the pixels sit at alpha 19, which counts as transparent, so the alpha fraction is
// exactly 0.5.
TEST(AutoRouterTest, TransparentShareAndColourBinsComeFromTheCopy) {
    // Left half transparent (alpha 19), right half opaque green; 20 x 10 is measured unscaled.
    auto image = test::solidImage(20, 10, {0, 200, 0, 255});
    // The rectangle's end corner is exclusive, so columns 0 to 9 become transparent.
    test::fillRect(image, 0, 0, 10, 10, {0, 0, 0, 19});
    const RoutingFeatures f = AutoRouter::analyzeRoutingFeatures(image);
    EXPECT_EQ(f.alphaFraction, 0.5);
    // Green, plus the boundary column whose blurred neighbourhood is two thirds green;
    // the transparent side sets no bit of its own.
    EXPECT_EQ(f.quantizedColorCount, 2);
    EXPECT_EQ(f.monochromeInkRatio, 0.0);
}

// Each drawn image should land on its own route: line art, a flat logo, noise and a grey ramp.
TEST(AutoRouterTest, DrawnImagesTakeTheirRoads) {
    const RouteDecision lineArt = AutoRouter::route(test::lineArtImage(200));
    EXPECT_EQ(lineArt.selectedMode, NativeTraceMode::accurate);
    EXPECT_EQ(lineArt.facetorPreset, FacetorPreset::bwLineArt);
    EXPECT_EQ(lineArt.confidence, 0.9);
    EXPECT_GE(lineArt.features.monochromeInkRatio, 0.9);
    EXPECT_LE(lineArt.features.quantizedColorCount, 40);

    const RouteDecision logo = AutoRouter::route(test::flatLogoImage(160));
    EXPECT_EQ(logo.selectedMode, NativeTraceMode::accurate);
    EXPECT_EQ(logo.facetorPreset, FacetorPreset::defaultPreset);
    EXPECT_EQ(logo.reason, AutoRouter::kFlatGeometryReason);
    EXPECT_LT(logo.features.monochromeInkRatio, 0.9);
    EXPECT_LT(logo.features.gradientSmoothnessRatio, 0.14);

    const RouteDecision noise = AutoRouter::route(test::noiseImage(300, 200, 7));
    EXPECT_EQ(noise.selectedMode, NativeTraceMode::facetor);
    EXPECT_EQ(noise.facetorPreset, FacetorPreset::photoDetailed);
    EXPECT_GT(noise.features.quantizedColorCount, 479);
    // Noise has so many colours that its confidence reaches the 0.98 cap.
    EXPECT_EQ(noise.confidence, 0.98);

    // A grey ramp has few colours but a smooth gradient everywhere.
    auto ramp = test::solidImage(160, 40, {0, 0, 0, 255});
    // Each one-pixel column gets grey x * 255 / 159, running from 0 at the left to 255 at column
    // 159.
    for (int x = 0; x < 160; ++x)
        test::fillRect(
            ramp, x, 0, x + 1, 40,
            {std::uint8_t(x * 255 / 159), std::uint8_t(x * 255 / 159), std::uint8_t(x * 255 / 159), 255});
    const RouteDecision gradient = AutoRouter::route(ramp);
    EXPECT_LE(gradient.features.quantizedColorCount, 259);
    EXPECT_GE(gradient.features.gradientSmoothnessRatio, 0.24);
    EXPECT_EQ(gradient.selectedMode, NativeTraceMode::facetor);
}

// The 500 colours alone pick the photographic path; the other features raise its confidence to
// 0.9733.
TEST(RouteDecisionTest, JsonCarriesRawValuesAndNestedFeatures) {
    const RouteDecision decision = AutoRouter::decide(RoutingFeatures{500, 0.1, 0.2, 0.3, 0.04}, 3.5);
    const ordered_json j = decision;
    EXPECT_EQ(
        j.dump(),
        R"({"selected_mode":"facetor","facetor_preset":"photo_detailed","reason":"Rich photographic gradients or dense texture detected — routing to Vurur Arizu","confidence":0.9733,"elapsed_ms":3.5,)"
        R"("features":{"quantized_color_count":500,"gradient_smoothness_ratio":0.1,"sobel_texture_density":0.2,"monochrome_ink_ratio":0.3,"alpha_fraction":0.04}})");
    EXPECT_EQ(j.get<RouteDecision>(), decision);
    // Every top-level key is required: removing any one makes the conversion back throw.
    for (const char* key :
         {"selected_mode", "facetor_preset", "reason", "confidence", "elapsed_ms", "features"}) {
        auto missing = j;
        missing.erase(key);
        EXPECT_THROW(missing.get<RouteDecision>(), nlohmann::json::exception) << key;
    }
    // Keys inside the features object are required too.
    auto missingFeature = j;
    missingFeature["features"].erase("alpha_fraction");
    EXPECT_THROW(missingFeature.get<RouteDecision>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace qv
