/*
 * Drives the SVG routes end to end through a RouteServer, with a fresh bridge for each test from
 * the fixture. One drawing, with two groups read as layers and three text elements, serves as
 * input. Jobs registered in the store give the apply, region and retype routes a source image to
 * compare against. The tests check answer keys, edits keyed by text index, required-key errors
 * reported before any work, region splicing and id escaping, the token needed for path images, and
 * text outlining.
 */
#include <gtest/gtest.h>

#include "engine/pipeline/region_retracer.h"
#include "base/svg/svg_edit.h"
#include "route_test_server.h"
#include "test_images.h"

namespace qv {
namespace {

using test::RouteServer;

// A 32×32 drawing with two id'd groups and three text elements.
const std::string kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
    "<g id=\"back\"><rect width=\"32\" height=\"32\" fill=\"#f0e6d2\"/></g>"
    "<g id=\"block\"><rect width=\"16\" height=\"16\" fill=\"#143cc8\"/></g>"
    "<text x=\"1\" y=\"20\">a</text><text x=\"1\" y=\"25\">b</text><text x=\"1\" y=\"30\">c</text></svg>";

// nlohmann::json keeps object keys sorted, so the names come back alphabetical.
std::vector<std::string> keysOf(const nlohmann::json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
}

class SVGRoutesTest : public testing::Test {
  protected:
    RouteServer bridge;
    void storeJob(const std::string& id) {
        // Registers the shared test picture under id with no timelapse frames, so job_id lookups
        // succeed.
        bridge.server().registerExternalJob(id, test::drawnPicture(), {});
    }
};

TEST_F(SVGRoutesTest, ApplyWithOnlySVGTextAnswersItUnchangedWithAPreview) {
    const auto answer = bridge.post("/svg/apply", {{"svg_text", kDrawing}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"inspection", "rendered_png_b64", "svg_text"}));
    // With no edits, the route still returns the SVG as it comes out of applySVGEdits.
    EXPECT_EQ(body["svg_text"], SVGEdit::applySVGEdits(kDrawing, {}));
    EXPECT_EQ(body["inspection"]["layers"].size(), 2u);
}

TEST_F(SVGRoutesTest, ApplyKeysTextEditsByIndexAndComparesWithAStoredJob) {
    storeJob("job1");
    // Override keys are text indices: "0" and "+2" are applied, and "x" matches no text. Listing
    // "back" twice in hidden_layers simply hides that layer.
    const auto answer = bridge.post("/svg/apply", {{"svg_text", kDrawing},
                                                   {"text_overrides", {{"0", "A"}, {"x", "X"}, {"+2", "C"}}},
                                                   {"font_weight_overrides", {{"1", 700}}},
                                                   {"hidden_layers", {"back", "back"}},
                                                   {"job_id", "job1"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    const auto texts = body["inspection"]["texts"];
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]["content"], "A");
    EXPECT_EQ(texts[1]["content"], "b");
    EXPECT_FALSE(texts[1].contains("font_weight"));
    EXPECT_EQ(texts[2]["content"], "C");
    EXPECT_EQ(body["inspection"]["layers"][0]["visible"], false);
    EXPECT_TRUE(body.contains("diff_png_b64"));
    // Naming a stored job adds the diff image and metrics.
    EXPECT_TRUE(body["metrics"].contains("composite"));

    // An unknown job id is not an error; the metrics are just left out.
    const auto evicted = bridge.post("/svg/apply", {{"svg_text", kDrawing}, {"job_id", "gone"}});
    EXPECT_FALSE(nlohmann::json::parse(evicted.body).contains("metrics"));
}

TEST_F(SVGRoutesTest, RequiredKeysAreReportedBeforeAnyWork) {
    const struct {
        std::string path;
        nlohmann::json body;
        int status;
        std::string detail;
    } cases[] = {
        {"/svg/apply", {{"svg_text", 5}}, 400, "Missing svg_text."},
        {"/svg/preflight", nlohmann::json::object(), 400, "Missing svg_text."},
        {"/svg/cut-ready", nlohmann::json::object(), 400, "Missing svg_text."},
        {"/svg/outline-text", nlohmann::json::object(), 400, "Missing svg_text."},
        {"/svg/retype", {{"job_id", "none"}}, 400, "Missing svg_text."},
        {"/svg/retype",
         {{"svg_text", kDrawing}, {"job_id", "none"}},
         400,
         "Provide either image_path or image_b64."},
        {"/convert/region", {{"bbox", {0, 0, 1, 1}}}, 400, "Missing parent_svg."},
        {"/convert/region",
         {{"svg_text", kDrawing}, {"bbox", {0, 0, 0, 1}}},
         400,
         "Missing valid normalized bbox [x, y, w, h]."},
        {"/convert/region",
         {{"svg_text", kDrawing}, {"bbox", {0, 0, 1, 1}}, {"mode", " Turbo "}},
         400,
         "Unsupported mode: turbo"},
        {"/convert/region",
         {{"svg_text", kDrawing}, {"bbox", {0, 0, 1, 1}}, {"mode", ""}},
         400,
         "Unsupported mode: "},
        {"/convert/region",
         {{"svg_text", kDrawing}, {"bbox", {0, 0, 1, 1}}},
         400,
         "Provide either image_path or image_b64."},
    };
    for (const auto& c : cases) {
        const auto answer = bridge.post(c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body;
        EXPECT_EQ(RouteServer::detail(answer), c.detail) << c.path << " " << c.body;
    }
}

TEST_F(SVGRoutesTest, RegionOfAStoredJobSplicesAGroupWithTheFirstFreeId) {
    storeJob("job1");
    const auto answer = bridge.post("/convert/region", {{"svg_text", kDrawing},
                                                        {"bbox", {0, 0, 0.5, 0.5}},
                                                        {"mode", " FACETOR "},
                                                        {"group_id", "  "},
                                                        {"job_id", "job1"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    EXPECT_EQ(body["group_id"], "region-retrace-1");
    EXPECT_EQ(body["mode"], "facetor");
    EXPECT_EQ(body["bbox"], nlohmann::json({0.0, 0.0, 0.5, 0.5}));
    EXPECT_FALSE(body.contains("route_decision"));
    for (const char* key : {"inspection", "rendered_png_b64", "diff_png_b64", "metrics", "elapsed_s"})
        EXPECT_TRUE(body.contains(key)) << key;
}

TEST_F(SVGRoutesTest, AGroupIdReachesTheSVGOnlyAsAnEscapedAttribute) {
    const auto answer = bridge.post("/convert/region", {{"svg_text", kDrawing},
                                                        {"bbox", {0, 0, 0.5, 0.5}},
                                                        {"mode", "facetor"},
                                                        {"group_id", "x\"><script>alert(1)</script>"},
                                                        {"image_b64", test::pictureBase64()}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const std::string svg = nlohmann::json::parse(answer.body)["svg_text"];
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    // Quotes and angle brackets are entity-escaped, so the id stays inside its attribute.
    EXPECT_NE(svg.find("id=\"x&quot;&gt;&lt;script&gt;"), std::string::npos) << svg;
}

TEST_F(SVGRoutesTest, APathImageNeedsTheRealToken) {
    // Even with loopback enabled and the design-tool Origin sent, reading an image from a path
    // still needs the token, which this request omits.
    bridge.server().setAllowFigmaLoopback(true);
    const auto answer = test::roundTrip(
        bridge.port(),
        test::httpRequest("POST", "/svg/retype", bridge.port(), {{"Origin", kDesignToolOrigin}},
                          nlohmann::json{{"svg_text", kDrawing}, {"image_path", "/etc/hostname"}}.dump()));
    EXPECT_EQ(answer.status, 401);
}

TEST_F(SVGRoutesTest, CutReadyOutlinesTextAndPreflightAuditsIt) {
    const auto prepared = bridge.post("/svg/cut-ready", {{"svg_text", kDrawing}});
    ASSERT_EQ(prepared.status, 200) << prepared.body;
    const auto result = nlohmann::json::parse(prepared.body);
    // All three texts are live before, and outlining leaves none.
    EXPECT_EQ(result["before"]["live_text_count"], 3);
    EXPECT_EQ(result["after"]["live_text_count"], 0);

    // Preflight only audits; it reports the same three live texts without changing them.
    const auto audit = nlohmann::json::parse(bridge.post("/svg/preflight", {{"svg_text", kDrawing}}).body);
    EXPECT_EQ(audit["live_text_count"], 3);
    EXPECT_TRUE(audit.contains("ready_for_cut"));
}

TEST_F(SVGRoutesTest, OutlineTextCountsWhatItOutlined) {
    const auto answer = bridge.post("/svg/outline-text", {{"svg_text", kDrawing}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    // All three texts are outlined, so the inspection finds no text left.
    EXPECT_EQ(body["outlined_text_count"], 3);
    EXPECT_TRUE(body["used_ferrox_fallback"].is_boolean());
    EXPECT_TRUE(body["inspection"]["texts"].empty());
    EXPECT_FALSE(body.contains("metrics"));
}

TEST_F(SVGRoutesTest, RetypeAgainstAStoredJobAnswersEveryKey) {
    storeJob("job1");
    const auto answer = bridge.post("/svg/retype", {{"svg_text", kDrawing}, {"job_id", "job1"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    // Keys are compared in sorted order, and a stored job makes the diff and metrics appear.
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"diff_png_b64", "inspection", "metrics", "recovered_count", "regions",
                                        "rendered_png_b64", "skipped_count", "svg_text", "warnings"}));
}

}  // namespace
}  // namespace qv
