/*
 * Checks how response payload structs convert to JSON. An optional that is absent leaves its key
 * out instead of writing null, a region box becomes a four-number array, and previews are PNGs
 * scaled so that neither side exceeds 512 pixels. Because nlohmann::json objects keep keys sorted,
 * the key lists compared below are alphabetical.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/bridge/response_payloads.h"
#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "test_images.h"

namespace qv {
namespace {

std::vector<std::string> keys(const nlohmann::json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
}

TEST(ResponsePayloadsTest, AbsentOptionalsAreLeftOutNotNull) {
    // With diff and metrics both absent, only the three always-present keys remain.
    const nlohmann::json apply = ApplySVGResponsePayload{"<svg/>", {}, "png", std::nullopt, std::nullopt};
    EXPECT_EQ(keys(apply), (std::vector<std::string>{"inspection", "rendered_png_b64", "svg_text"}));
    const nlohmann::json withJob = ApplySVGResponsePayload{"<svg/>", {}, "png", "diff", NativeAccuracyMetrics{}};
    EXPECT_TRUE(withJob.contains("diff_png_b64") && withJob.contains("metrics"));

    // A false fallback flag is still written, since only optionals are left out.
    const nlohmann::json outline = OutlineTextResponsePayload{"<svg/>", 2, 5, false, {}, "png", std::nullopt, std::nullopt};
    EXPECT_EQ(outline.at("used_ferrox_fallback"), false);
    EXPECT_FALSE(outline.contains("metrics"));
}

TEST(ResponsePayloadsTest, RegionAnswerWritesTheBoxAsFourNumbers) {
    RegionRetraceResponsePayload region;
    region.bbox = {0.1, 0.2, 0.3, 0.4};
    region.mode = NativeTraceMode::accurate;
    region.elapsedSeconds = 1.25;
    const nlohmann::json json = region;
    // The box is written as x, y, w, h in that order.
    EXPECT_EQ(json.at("bbox"), nlohmann::json({0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(json.at("mode"), "accurate");
    EXPECT_EQ(json.at("elapsed_s"), 1.25);
    // An unset route decision is omitted.
    EXPECT_FALSE(json.contains("route_decision"));
}

TEST(ResponsePayloadsTest, PreviewsAreScaledToAtMost512PixelsOnTheLongerSide) {
    const std::pair<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>> cases[] = {
        {{1024, 256}, {512, 128}}, {{300, 200}, {300, 200}}};
    for (const auto& [size, expected] : cases) {
        RGBAImage image = test::drawnPicture(1);
        image = ImageCodec::resizeRGBA(image, size.first, size.second, false);
        const auto png = Base64::decode(previewPNGBase64(image), Base64::Strictness::strict);
        ASSERT_TRUE(png);
        const RGBAImage back = ImageCodec::loadStraightRGBA(*png, "preview");
        EXPECT_EQ(std::pair(back.width, back.height), expected);
    }
}

}  // namespace
}  // namespace qv
