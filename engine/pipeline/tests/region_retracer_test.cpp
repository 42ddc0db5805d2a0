/*
 * Checks RegionRetracer, which crops a normalized rectangle of the source image and traces the
 * crop with a NativeVectorizationEngine. It splices the trace into the parent SVG under a fresh
 * region-retrace-N group id and scores the whole result. CannedEngine answers every trace with a
 * fixed blue square and records its calls and last request, so the test can inspect what the
 * engine was asked and confirm that failures stop before reaching it.
 */
#include "engine/pipeline/region_retracer.h"

#include <gtest/gtest.h>

#include "engine/pipeline/tests/drawn_images.h"

namespace qv {
namespace {

// One crop expectation: the source size, the normalized rect, the expected crop size, and the
// pixel the crop must start at.
struct CropCase {
    const char* name;
    std::int64_t w, h;
    NormalizedRect rect;
    std::int64_t cropW, cropH, x0, y0;
};

// A crop takes every pixel the rectangle touches. For y on 500 rows, 0.125 x 500 = 62.5 starts at
// row 62 and 0.625 x 500 = 312.5 ends after row 312, giving 251 rows. Even a rect a fiftieth of a
// pixel wide yields a 1x1 crop.
TEST(RegionRetracerTest, CropsWholePixelsCoveringTheRectangle) {
    const CropCase cases[] = {
        {"bled middle", 1000, 500, {0.125, 0.125, 0.5, 0.5}, 500, 251, 125, 62},
        {"corner", 800, 400, {0, 0, 0.1875, 0.1875}, 150, 75, 0, 0},
        {"never empty", 10, 10, {0.95, 0.95, 0.002, 0.002}, 1, 1, 9, 9},
    };
    for (const CropCase& c : cases) {
        auto image = test::solidImage(c.w, c.h, {0, 0, 0, 255});
        // The odd pixel at x0,y0 makes pixels[0] == 1 prove where the crop begins.
        test::setPixel(image, c.x0, c.y0, {1, 2, 3, 255});
        const auto crop = RegionRetracer::cropNormalizedRGBA(image, c.rect);
        EXPECT_EQ(crop.cropped.width, c.cropW) << c.name;
        EXPECT_EQ(crop.cropped.height, c.cropH) << c.name;
        EXPECT_EQ(crop.cropped.pixels[0], 1) << c.name;  // the crop starts at (x0, y0)
        // actualNorm reports the pixel-aligned rectangle back in normalized units, not the
        // requested one.
        EXPECT_DOUBLE_EQ(crop.actualNorm.x, double(c.x0) / double(c.w)) << c.name;
        EXPECT_DOUBLE_EQ(crop.actualNorm.height, double(c.cropH) / double(c.h)) << c.name;
    }
    const auto image = test::solidImage(10, 10, {0, 0, 0, 255});
    // A width of 0.001 and an x of 1.5 are both refused with RegionRetraceError.
    EXPECT_THROW(RegionRetracer::cropNormalizedRGBA(image, {0.0, 0.2, 0.001, 0.5}), RegionRetraceError);
    EXPECT_THROW(RegionRetracer::cropNormalizedRGBA(image, {1.5, 0.2, 0.3, 0.3}), RegionRetraceError);
}

// Returns the lowest unused N from 1, so a gap is reused (only 2 taken gives 1). Single-quoted ids
// are not seen as taken.
TEST(RegionRetracerTest, NextGroupIDSkipsIdsInDoubleQuotes) {
    EXPECT_EQ(RegionRetracer::nextGroupID("<svg/>"), "region-retrace-1");
    EXPECT_EQ(RegionRetracer::nextGroupID(R"(<g id="region-retrace-1"/><g id="region-retrace-2"/>)"),
              "region-retrace-3");
    EXPECT_EQ(RegionRetracer::nextGroupID(R"(<g id="region-retrace-2"/>)"), "region-retrace-1");
    EXPECT_EQ(RegionRetracer::nextGroupID(R"(<g id='region-retrace-1'/>)"), "region-retrace-1");
}

class CannedEngine : public NativeVectorizationEngine {
  public:
    // Ignores the stop token and returns a 10x10 blue square reported as won by facetor, with
    // whatever route decision the test set.
    NativeTraceResult trace(const NativeTraceRequest& request, std::stop_token) override {
        ++calls;
        lastRequest.emplace(request);
        NativeTraceResult result;
        result.svgText =
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10"><rect width="10" height="10" fill="#0000ff"/></svg>)";
        result.winnerName = "facetor";
        result.routeDecision = routeDecision;
        return result;
    }
    int calls = 0;
    std::optional<NativeTraceRequest> lastRequest;
    std::optional<RouteDecision> routeDecision;
};

// The crop rect 0.25 x 0.25 of an 80x40 source covers x 20 to 40 and y 10 to 20, exactly the blue
// fill, so the blue trace fits well. The parent already uses region-retrace-1, so the new group is
// -2.
TEST(RegionRetracerTest, SplicesTheCropsTraceWithTheNextFreeIdAndScoresTheWhole) {
    auto source = test::solidImage(80, 40, {255, 255, 255, 255});
    test::fillRect(source, 20, 10, 40, 20, {0, 0, 255, 255});
    const std::string parent =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40" viewBox="0 0 80 40"><g id="region-retrace-1"><rect width="80" height="40" fill="#ffffff"/></g></svg>)";
    CannedEngine engine;
    RouteDecision routed = AutoRouter::decide(RoutingFeatures{500, 0, 0, 0, 0}, 1.0);
    engine.routeDecision = routed;
    RegionRetraceRequest request{parent, source, {0.25, 0.25, 0.25, 0.25}, NativeTraceMode::automatic, 0.0,
                                 "  \n", false};
    const RegionRetraceResult result = RegionRetracer::retraceRegion(request, engine, {});
    EXPECT_EQ(result.groupID, "region-retrace-2");
    EXPECT_NE(result.svgText.find(R"(id="region-retrace-2")"), std::string::npos) << result.svgText;
    // The automatic mode comes back as facetor, and the result is scored on a 512-wide render.
    EXPECT_EQ(result.modeUsed, NativeTraceMode::facetor);
    EXPECT_EQ(result.renderedRGBA.width, 512);
    EXPECT_GT(result.metrics.composite, 0.85);
    ASSERT_TRUE(engine.lastRequest);
    // The request passed to the engine keeps the background and caps tokens at 12000.
    EXPECT_EQ(engine.lastRequest->stripBackground(), false);
    EXPECT_EQ(engine.lastRequest->maxTokens(), 12000);

    // Invalid selections and cancellation never reach the engine.
    request.bboxNorm = {0.0, 0.2, 0.001, 0.3};
    EXPECT_THROW(RegionRetracer::retraceRegion(request, engine, {}), RegionRetraceError);
    request.bboxNorm = {0.25, 0.25, 0.25, 0.25};
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(RegionRetracer::retraceRegion(request, engine, stopped.get_token()), NativeRunCancelled);
    // Only the first, valid call reached the engine.
    EXPECT_EQ(engine.calls, 1);
}

}  // namespace
}  // namespace qv
