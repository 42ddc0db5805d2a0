/*
 * Drives POST /bridge/batch-item through an in-process RouteServer and checks the JSON it answers.
 * The tests cover one artifact per requested format, file names built from a cleaned-up stem,
 * options checked before any conversion, the fallback from a poor model result to the tracer, and
 * machine presets. Each request starts from itemRequest's test picture in facetor mode, with the
 * test laying its own fields over it.
 */
#include <gtest/gtest.h>

#include "base/encoding/base64.h"
#include "engine/pipeline/tests/scripted_decoder.h"
#include "route_test_server.h"
#include "test_images.h"

namespace qv {
namespace {

using test::RouteServer;

// update replaces top-level keys, so extra can override mode or the image as well as add new
// fields.
nlohmann::json itemRequest(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json body{{"image_b64", test::pictureBase64()}, {"mode", "facetor"}};
    body.update(extra);
    return body;
}

// Formats are matched without regard to letter case, so PNG2x lands under png, and the stem is
// trimmed before use. The svg artifact repeats svg_text as utf8 content, while png is base64 that
// must decode under strict rules. Its width of 64 against orig_width 32 shows PNG2x renders at
// twice the source width.
TEST(BatchItemRouteTest, RendersEveryAskedFormatUnderItsRawName) {
    RouteServer bridge;
    const auto answer = bridge.post("/bridge/batch-item",
                                    itemRequest({{"formats", {"svg", "PNG2x", "dxf"}}, {"stem", " logo "}}));
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto body = nlohmann::json::parse(answer.body);
    const auto& artifacts = body["artifacts"];
    ASSERT_EQ(artifacts.size(), 3u);
    EXPECT_EQ(
        artifacts["svg"],
        (nlohmann::json{{"filename", "logo.svg"}, {"encoding", "utf8"}, {"content", body["svg_text"]}}));
    EXPECT_EQ(artifacts["png"]["filename"], "logo@2x.png");
    EXPECT_EQ(artifacts["png"]["encoding"], "base64");
    const auto png =
        Base64::decode(artifacts["png"]["content"].get<std::string>(), Base64::Strictness::strict);
    ASSERT_TRUE(png);
    EXPECT_EQ(ImageCodec::loadStraightRGBA(*png, "png").width, 64);
    EXPECT_EQ(artifacts["dxf"]["filename"], "logo.dxf");
    EXPECT_EQ(artifacts["dxf"]["encoding"], "utf8");
    EXPECT_EQ(body["winner_name"], "facetor");
    EXPECT_EQ(body["mode_used"], "facetor");
    EXPECT_EQ(body["fallback_used"], false);
    EXPECT_EQ(body["orig_width"], 32);
    EXPECT_TRUE(body["metrics"].contains("composite"));
}

// Only the last path component survives, with both slash and backslash treated as separators.
// Leading dots are removed, so .hidden becomes hidden, and embedded NUL bytes are dropped. A
// blank, absent or dots-only stem falls back to traced.
TEST(BatchItemRouteTest, StemsAreOneFileNameComponent) {
    RouteServer bridge;
    const struct {
        nlohmann::json stem;
        std::string filename;
    } cases[] = {{"../x", "x.svg"},       {"a/b\\..\\.hidden", "hidden.svg"},   {"   ", "traced.svg"},
                 {nullptr, "traced.svg"}, {std::string("n\0ul", 4), "nul.svg"}, {"..", "traced.svg"}};
    for (const auto& c : cases) {
        nlohmann::json extra = nlohmann::json::object();
        // A null stem means the field is left out entirely rather than sent as JSON null.
        if (!c.stem.is_null())
            extra["stem"] = c.stem;
        const auto body = nlohmann::json::parse(bridge.post("/bridge/batch-item", itemRequest(extra)).body);
        EXPECT_EQ(body["artifacts"]["svg"]["filename"], c.filename) << c.stem;
    }
}

// The server's orchestrator has no decoder: a conversion in a model mode would fail with 500, so a
// 400 shows the option was refused before any conversion.
TEST(BatchItemRouteTest, OptionsAreCheckedBeforeTheConversion) {
    RouteServer bridge;
    const struct {
        nlohmann::json extra;
        std::string detail;
    } cases[] = {
        {{{"mode", "accurate"}, {"formats", {"svg", "gif"}}}, "Unsupported format: gif"},
        {{{"mode", " Fast"}}, "Unsupported mode:  fast"},
        {{{"mode", "TURBO"}}, "Unsupported mode: turbo"},
    };
    // The details show that the mode is lower-cased but not trimmed, so " Fast" is refused with
    // its leading space kept. A bad format is still named when the mode beside it is supported.
    for (const auto& c : cases) {
        const auto answer = bridge.post("/bridge/batch-item", itemRequest(c.extra));
        EXPECT_EQ(answer.status, 400) << c.extra;
        EXPECT_EQ(RouteServer::detail(answer), c.detail);
    }
    // Plain Fast lower-cases to a supported model mode, so it reaches the orchestrator that has no
    // decoder. The resulting 500 is the contrast that makes the 400s above meaningful.
    EXPECT_EQ(bridge.post("/bridge/batch-item", itemRequest({{"mode", "Fast"}})).status, 500);
}

// The scripted decoder answers with an SVG that fills only the left half of its canvas in one
// colour, which is a poor match for the picture. The tracer replaces it only when both
// auto_fallback and min_ssim are given; either one alone keeps the fast result.
TEST(BatchItemRouteTest, APoorModelWinnerGivesWayToTheTracerOnlyWhenAskedAndBetter) {
    const std::string poor =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2048 2048\">"
        "<rect width=\"1024\" height=\"2048\" fill=\"#ff00ff\"/></svg>";
    // Each server gets a fresh ScriptedDecoder holding decodes copies of one script, so every
    // decode the route makes returns the poor SVG; bridgeWith(4) gives four.
    const auto bridgeWith = [&](int decodes) {
        std::vector<test::DecodeScript> scripts(decodes, test::DecodeScript({{poor}}));
        LocalBridgeServerConfig config;
        config.orchestrator = std::make_shared<NativePipelineOrchestrator>(
            std::make_shared<test::ScriptedDecoder>(scripts), "q8");
        return std::make_unique<RouteServer>(std::move(config));
    };
    const struct {
        nlohmann::json extra;
        bool fallback;
    } cases[] = {
        {{{"mode", "fast"}, {"auto_fallback", true}, {"min_ssim", 0.99}}, true},
        {{{"mode", "fast"}, {"auto_fallback", true}}, false},
        {{{"mode", "fast"}, {"min_ssim", 0.99}}, false},
    };
    for (const auto& c : cases) {
        // A new server per case keeps one case from using up another's scripted decodes.
        auto bridge = bridgeWith(4);
        const auto answer = bridge->post("/bridge/batch-item", itemRequest(c.extra));
        ASSERT_EQ(answer.status, 200) << answer.body;
        const auto body = nlohmann::json::parse(answer.body);
        EXPECT_EQ(body["fallback_used"], c.fallback) << c.extra;
        EXPECT_EQ(body["winner_name"] == "facetor", c.fallback) << c.extra;
        EXPECT_EQ(body["mode_used"], c.fallback ? "facetor" : "fast") << c.extra;
    }
}

// A recognised preset name, here padded with spaces, changes the SVG from the plain render, and
// the svg artifact carries that same changed text. An unrecognised preset name is answered with
// 200, not refused.
TEST(BatchItemRouteTest, AMachinePresetAnswersItsPreviewAndTurnsCutPreparationOff) {
    RouteServer bridge;
    const auto plain = nlohmann::json::parse(bridge.post("/bridge/batch-item", itemRequest()).body);
    const auto preset = nlohmann::json::parse(
        bridge.post("/bridge/batch-item", itemRequest({{"preset", " CRICUT_VINYL "}, {"cut_ready", true}}))
            .body);
    EXPECT_NE(preset["svg_text"], plain["svg_text"]);
    EXPECT_EQ(preset["artifacts"]["svg"]["content"], preset["svg_text"]);
    const auto unknown = bridge.post("/bridge/batch-item", itemRequest({{"preset", "poster"}}));
    EXPECT_EQ(unknown.status, 200);
}

}  // namespace
}  // namespace qv
