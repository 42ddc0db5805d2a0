/*
 * Exercises the /bridge/convert route through RouteServer: the JSON answer of a facetor run with
 * its candidates, the order in which image, mode and preset are validated, and that answer
 * transforms change the SVG text but not the reported scores.
 */
#include <gtest/gtest.h>

#include "route_test_server.h"
#include "test_images.h"

namespace qv {
namespace {

using test::RouteServer;

TEST(ConversionRoutesTest, ConvertAnswersTheWinnerAndEveryCandidateWithTitles) {
    RouteServer bridge;
    // The mode " Facetor\n" is trimmed and lowercased, so the answer reports "facetor".
    const auto answer = bridge.post(
        "/bridge/convert",
        {{"image_b64", test::pictureBase64()}, {"mode", " Facetor\n"}, {"include_candidates", true}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    EXPECT_EQ(body["mode"], "facetor");
    EXPECT_EQ(body["winner_name"], "facetor");
    EXPECT_EQ(body["winner_title"], "Vurur Arizu");
    EXPECT_EQ(body["orig_width"], 32);
    // byte_size must equal the length of the returned svg_text.
    EXPECT_EQ(body["byte_size"], body["svg_text"].get<std::string>().size());
    EXPECT_FALSE(body.contains("route_decision"));
    ASSERT_FALSE(body["candidates"].empty());
    for (const auto& candidate : body["candidates"]) {
        EXPECT_EQ(candidate["title"], candidate["display_title"]);
        EXPECT_TRUE(candidate["layers"].is_array());
    }

    // Without include_candidates the candidates list is left out, and auto mode adds a
    // route_decision naming the selected mode.
    const auto plain =
        bridge.post("/bridge/convert", {{"image_b64", test::pictureBase64()}, {"mode", "auto"}});
    const auto routed = nlohmann::json::parse(plain.body);
    EXPECT_FALSE(routed.contains("candidates"));
    EXPECT_TRUE(routed["route_decision"].contains("selected_mode"));
}

TEST(ConversionRoutesTest, ConvertChecksTheImageFirstAndThePresetOnlyAfterTheRun) {
    RouteServer bridge;
    const struct {
        nlohmann::json body;
        std::string detail;
    } cases[] = {
        {{{"mode", "turbo"}}, "Provide either image_path or image_b64."},
        {{{"image_b64", "data:image/png;base64,AAAA"}}, "Invalid image_b64 base64 payload."},
        {{{"image_b64", test::pictureBase64()}, {"mode", "Turbo "}}, "Unsupported mode: turbo"},
        {{{"image_b64", test::pictureBase64()}, {"mode", "facetor"}, {"preset", " Poster"}},
         "Unsupported preset: poster"},
    };
    for (const auto& c : cases) {
        const auto answer = bridge.post("/bridge/convert", c.body);
        EXPECT_EQ(answer.status, 400) << c.body;
        EXPECT_EQ(RouteServer::detail(answer), c.detail);
    }
}

TEST(ConversionRoutesTest, ConvertTransformsTheAnsweredSVGButReportsThePipelinesScores) {
    RouteServer bridge;
    const nlohmann::json base{{"image_b64", test::pictureBase64()}, {"mode", "facetor"}};
    const auto plain = nlohmann::json::parse(bridge.post("/bridge/convert", base).body);
    nlohmann::json mono = base;
    // Recolouring to currentColor changes the SVG, yet ssim matches the plain run, so the scores
    // come from the pipeline before the transform.
    mono["monochrome_current_color"] = true;
    const auto recoloured = nlohmann::json::parse(bridge.post("/bridge/convert", mono).body);
    EXPECT_NE(recoloured["svg_text"].get<std::string>().find("currentColor"), std::string::npos);
    EXPECT_EQ(recoloured["ssim"], plain["ssim"]);
}

}  // namespace
}  // namespace qv
