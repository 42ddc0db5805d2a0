// Both conversion tools with a stand-in bridge on the loopback interface, published through the
// discovery file as a running bridge publishes itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/mcp/tool_dispatch.h"
#include "cli/mcp/tests/isolated_user_test.h"
#include "services/batch/tests/batch_test_support.h"
#include "services/batch/tests/loopback_bridge_double.h"
#include "services/discovery/bridge_discovery.h"

namespace qv::MCPTools {
namespace {

using nlohmann::json;
using qv::testing::DoubleReply;
using qv::testing::LoopbackBridgeDouble;
using qv::testing::ReceivedRequest;
using ::testing::HasSubstr;

// SVG delivered as the bridge's svg artifact; it differs from the reply's svg_text so the tests
// can tell which one the tool answers with.
const std::string kBridgeSVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><g id=\"bridge\">"
                               "<path d=\"M0 0H4V4Z\" fill=\"#123456\"/></g></svg>";

// A complete batch-item reply whose scores carry more than four decimal places, so the tool's
// rounding shows: 0.987654 becomes 0.9877 and 0.12344 becomes 0.1234.
json bridgeAnswer() {
    return {{"svg_text", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
            {"winner_name", "balanced"},
            {"mode_used", "accurate"},
            {"fallback_used", false},
            {"orig_width", 48},
            {"orig_height", 48},
            {"elapsed_s", 0.5},
            {"metrics", {{"ssim", 0.987654}, {"edge_iou", 0.12344}, {"composite", 0.5}, {"byte_size", 1}, {"element_count", 1}}},
            {"artifacts",
             {{"svg", {{"filename", "art.svg"}, {"encoding", "utf8"}, {"content", kBridgeSVG}}},
              {"dxf", {{"filename", "art.dxf"}, {"encoding", "base64"}, {"content", "MA=="}}}}}};
}

// A bridge of the given precision whose batch-item route answers with the given status.
LoopbackBridgeDouble::Handler bridge(std::string precision, int itemStatus) {
    // /health reports the given precision for the tool to compare with its own; every other
    // target, batch-item included, gets the item reply chosen by itemStatus.
    return [precision, itemStatus](const ReceivedRequest& request) {
        if (request.target == "/health")
            return DoubleReply{200, json{{"status", "ok"}, {"precision", precision}}.dump(), {}, {}};
        // A non-200 status with a detail body is the bridge failure that the fallback test depends
        // on.
        if (itemStatus != 200)
            return DoubleReply{itemStatus, R"({"detail":"broken"})", {}, {}};
        return DoubleReply{200, bridgeAnswer().dump(), {}, {}};
    };
}

class VectorizeBridgeTest : public IsolatedUserTest {
  protected:

    // Tests address the image as ~/in/art.png and expect scratch paths back, so scratch acts as
    // the home folder.
    void SetUp() override { qv::testing::writeTestPNG(scratch / "in/art.png", 48, 48); }

    // Writes the discovery file at its default location with the loopback address, this double's
    // port, a token and this process's id, so the tool finds the double as it would a running
    // bridge.
    void publish(const LoopbackBridgeDouble& double_) {
        BridgeDiscovery::writeBridgeFile(BridgeDiscovery::defaultBridgeFileURL(),
                                         {"127.0.0.1", double_.port(), BridgeDiscovery::loopbackURL(double_.port()),
                                          "secret-token", ::getpid(), "1.0.0"});
    }

    // A fresh runtime per call lets each call choose its own precision.
    ToolCallResult call(const std::string& tool, const json& args, model::MLXModelPrecision precision,
                        bool noDaemon = false) {
        MCPVectorizerRuntime runtime(precision);
        return callTool(tool, args, runtime, noDaemon);
    }

    // Keeps only batch-item requests and drops health probes, so counts reflect real conversion
    // attempts.
    static std::vector<ReceivedRequest> itemRequests(const LoopbackBridgeDouble& double_) {
        std::vector<ReceivedRequest> items;
        for (const ReceivedRequest& request : double_.requests())
            if (request.target == "/bridge/batch-item")
                items.push_back(request);
        return items;
    }
};

TEST_F(VectorizeBridgeTest, ABridgeOfTheSamePrecisionConvertsAndItsSVGArtifactIsTheAnswer) {
    // The bridge reports "BF16" in upper case, yet the test expects a match with the bf16 runtime.
    LoopbackBridgeDouble double_(bridge("BF16", 200));
    publish(double_);
    const ToolCallResult result = call("vectorize_image",
                                       {{"image_path", "~/in/art.png"},
                                        {"mode", "accurate"},
                                        {"preset", " Lightburn_Laser"},
                                        {"current_color", true},
                                        {"strip_background", false}},
                                       model::MLXModelPrecision::bf16);
    ASSERT_FALSE(result.isError) << result.text;
    const json answer = json::parse(result.text);
    EXPECT_EQ(answer["via_daemon"], true);
    EXPECT_EQ(answer["mode_used"], "accurate");
    EXPECT_EQ(answer["winner_name"], "balanced");
    EXPECT_EQ(answer["ssim"], 0.9877);
    EXPECT_EQ(answer["edge_iou"], 0.1234);
    // svg_text is taken from the svg artifact, not from the reply's own svg_text field.
    EXPECT_EQ(answer["svg_text"], kBridgeSVG);
    // Layers come from the group ids in that artifact's SVG.
    EXPECT_EQ(answer["layers"][0]["id"], "bridge");
    EXPECT_EQ(answer["preset"], "lightburn_laser");
    EXPECT_THAT(result.text, HasSubstr("<\\/svg>")) << "slashes are escaped as in every tool's JSON";

    const auto items = itemRequests(double_);
    ASSERT_EQ(items.size(), 1u);
    // The published token travels in this header on each item request.
    EXPECT_EQ(items[0].headers.at("x-quorvel-token"), "secret-token");
    const json body = json::parse(items[0].body);
    // The bridge receives the absolute, tilde-expanded path and, below, the image bytes inline as
    // well.
    EXPECT_EQ(body["image_path"], (scratch / "in/art.png").string());
    EXPECT_EQ(body["stem"], "art");
    EXPECT_EQ(body["mode"], "accurate");
    // color_snap is on even though the arguments never asked for it, and current_color arrives as
    // monochrome_current_color.
    EXPECT_EQ(body["color_snap"], true);
    EXPECT_EQ(body["monochrome_current_color"], true);
    EXPECT_EQ(body["strip_background"], false);
    EXPECT_EQ(body["preset_id"], "lightburn_laser");
    // The single-image tool asks the bridge for SVG only.
    EXPECT_EQ(body["formats"], json::array({"svg"}));
    EXPECT_FALSE(body["image_b64"].get<std::string>().empty());
}

TEST_F(VectorizeBridgeTest, ABridgeOfTheOtherPrecisionServesOnlyFacetor) {
    // The bridge runs bf16 while the runtime below is q8.
    LoopbackBridgeDouble double_(bridge("bf16", 200));
    publish(double_);
    const ToolCallResult model = call("vectorize_image", {{"image_path", "~/in/art.png"}, {"mode", "fast"}},
                                      model::MLXModelPrecision::q8);
    // With a precision mismatch, a model mode neither uses the bridge nor succeeds in-process
    // here.
    EXPECT_TRUE(model.isError) << "no checkpoint here, so converting in-process fails";
    EXPECT_TRUE(itemRequests(double_).empty());

    // Facetor needs no model, so a bridge of either precision serves it.
    const ToolCallResult facetor = call("vectorize_image", {{"image_path", "~/in/art.png"}, {"mode", "facetor"}},
                                        model::MLXModelPrecision::q8);
    EXPECT_EQ(json::parse(facetor.text)["via_daemon"], true);
}

TEST_F(VectorizeBridgeTest, AFailingBridgeOrNoDaemonMeansConvertingHereSilently) {
    // This bridge answers 500 to every item request.
    LoopbackBridgeDouble failing(bridge("q8", 500));
    publish(failing);
    const ToolCallResult fallback = call("vectorize_image", {{"image_path", "~/in/art.png"}, {"mode", "facetor"}},
                                         model::MLXModelPrecision::q8);
    ASSERT_FALSE(fallback.isError) << fallback.text;
    // The fallback is silent: no error, via_daemon false, and the in-process tracer's winner.
    EXPECT_EQ(json::parse(fallback.text)["via_daemon"], false);
    EXPECT_EQ(json::parse(fallback.text)["winner_name"], "facetor");
    // Exactly one item request was made; there was no retry.
    EXPECT_EQ(itemRequests(failing).size(), 1u);

    LoopbackBridgeDouble working(bridge("q8", 200));
    publish(working);
    const ToolCallResult local = call("vectorize_image", {{"image_path", "~/in/art.png"}, {"mode", "facetor"}},
                                      model::MLXModelPrecision::q8, /*noDaemon=*/true);
    EXPECT_EQ(json::parse(local.text)["via_daemon"], false);
    EXPECT_TRUE(working.requests().empty());
}

TEST_F(VectorizeBridgeTest, TheBatchJobCarriesTheToolsSettingsToTheBridge) {
    LoopbackBridgeDouble double_(bridge("q8", 200));
    publish(double_);
    const ToolCallResult result = call("vectorize_batch",
                                       {{"input_dir", "~/in"},
                                        {"output_dir", "~/out"},
                                        {"mode", "Facetor"},
                                        {"formats", "svg, dxf"},
                                        {"preset", "Cut-Ready"},
                                        {"min_ssim", "0.5"}},
                                       model::MLXModelPrecision::q8);
    ASSERT_FALSE(result.isError) << result.text;
    EXPECT_EQ(json::parse(result.text)["via_daemon"], true);
    const auto items = itemRequests(double_);
    ASSERT_EQ(items.size(), 1u);
    const json body = json::parse(items[0].body);
    EXPECT_EQ(body["mode"], "facetor");
    EXPECT_EQ(body["formats"], json::array({"svg", "dxf"}));
    EXPECT_EQ(body["cut_ready"], true);
    EXPECT_FALSE(body.contains("preset_id"));
    EXPECT_EQ(body["min_ssim"], 0.5);
    // The tool fills in these settings itself: max_tokens 12000, DXF R12 in millimetres.
    EXPECT_EQ(body["max_tokens"], 12000);
    EXPECT_EQ(body["dxf_version"], "R12");
    EXPECT_EQ(body["dxf_units"], "mm");
    EXPECT_EQ(body["color_snap"], true);
}

}  // namespace
}  // namespace qv::MCPTools
