/*
 * Runs the facetor path of the orchestrator on drawn images and checks what serializeResult makes
 * of the result: its field values, the order in which the JSON keys come out, the round trip back
 * from JSON, optional keys left out rather than set to null, and the whole call failing on an SVG
 * that cannot be inspected.
 */
#include "engine/pipeline/bridge_payload.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "engine/pipeline/tests/drawn_images.h"

namespace qv {
namespace {

using nlohmann::ordered_json;

// PNG-encodes the image and runs it in facetor mode with the default candidate specs.
NativePipelineResult tracerResult(const RGBAImage& image) {
    NativePipelineOrchestrator orchestrator(nullptr, "q8");
    return orchestrator.run(
        NativeTraceRequest(ImageCodec::encodePNG(image), NativeTraceMode::facetor, false, std::nullopt, 100),
        defaultCandidateSpecs(), false, {}, {});
}

// A white 1200 x 300 image with one blue rectangle yields a single facetor candidate that runs to
// completion.
TEST(BridgePayloadTest, TracerResultSerialisesWithTheRecordsKeysInOrder) {
    auto image = test::solidImage(1200, 300, {255, 255, 255, 255});
    test::fillRect(image, 100, 50, 700, 250, {20, 90, 200, 255});
    const NativePipelineResult result = tracerResult(image);
    const BridgeCompletePayload payload = serializeResult("job-7", result);
    EXPECT_EQ(payload.mode, "facetor");
    EXPECT_EQ(payload.winnerName, "facetor");
    EXPECT_EQ(payload.origWidth, 1200);
    EXPECT_TRUE(payload.hasTimelapse);
    ASSERT_EQ(payload.candidates.size(), 1u);
    const BridgeCandidatePayload& candidate = payload.candidates[0];
    EXPECT_EQ(candidate.stoppedReason, "complete");
    // Here the raw SSIM equals the reported one.
    EXPECT_EQ(candidate.rawSsim, candidate.metrics.ssim);
    // The inspection's byte size is the length of the SVG text.
    EXPECT_EQ(candidate.inspection.byteSize, std::int64_t(candidate.svgText.size()));

    // The source preview is capped at 1024 a side; the size fields keep the source's.
    const std::string expectedPreview = Base64::encode(ImageCodec::encodePNG(result.origRGBA, 1024));
    EXPECT_EQ(payload.origPngB64, expectedPreview);

    // ordered_json keeps insertion order, so walking its keys checks the order serializeResult
    // writes them in.
    const ordered_json j = payload;
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"job_id", "mode", "winner_name", "vision_s", "decode_wall_s",
                                              "total_s", "peak_memory_gb", "orig_width", "orig_height",
                                              "has_alpha", "orig_png_b64", "diff_png_b64", "has_timelapse",
                                              "used_recovery", "warnings", "candidates"}));
    std::vector<std::string> candidateKeys;
    for (auto it = j["candidates"][0].begin(); it != j["candidates"][0].end(); ++it)
        candidateKeys.push_back(it.key());
    EXPECT_EQ(candidateKeys,
              (std::vector<std::string>{"name", "svg_text", "rendered_png_b64", "diff_png_b64", "metrics",
                                        "raw_ssim", "tokens", "decode_tps", "colors_snapped", "bg_stripped",
                                        "stopped_reason", "repaired", "truncated", "inspection"}));
    EXPECT_EQ(j.get<BridgeCompletePayload>(), payload);
}

// Optional fields are left out of the JSON instead of being written as null, while required ones
// such as warnings make the conversion throw when missing.
TEST(BridgePayloadTest, OptionalKeysAreLeftOutNotNulled) {
    NativePipelineResult result = tracerResult(test::flatLogoImage(40));
    // Without raw metrics the candidate carries no raw_ssim key.
    result.candidates[0].rawMetrics.reset();
    // All-zero features send the decision down the accurate path.
    result.routeDecision = AutoRouter::decide(RoutingFeatures{}, 1.0);
    const ordered_json withRoute = serializeResult("a", result);
    EXPECT_FALSE(withRoute["candidates"][0].contains("raw_ssim"));
    EXPECT_EQ(withRoute["route_decision"]["selected_mode"], "accurate");
    EXPECT_EQ(withRoute.get<BridgeCompletePayload>().routeDecision, result.routeDecision);

    result.routeDecision.reset();
    const ordered_json without = serializeResult("a", result);
    EXPECT_FALSE(without.contains("route_decision"));
    EXPECT_FALSE(without.get<BridgeCompletePayload>().routeDecision);

    auto missing = without;
    missing.erase("warnings");
    EXPECT_THROW(missing.get<BridgeCompletePayload>(), nlohmann::json::exception);
}

// A cut-off "<svg" cannot be inspected, and that one candidate makes the whole serialisation
// throw.
TEST(BridgePayloadTest, AnUninspectableCandidateFailsTheWholeSerialisation) {
    NativePipelineResult result = tracerResult(test::flatLogoImage(40));
    result.candidates[0].svgText = "<svg";
    EXPECT_ANY_THROW(serializeResult("a", result));
}

}  // namespace
}  // namespace qv
