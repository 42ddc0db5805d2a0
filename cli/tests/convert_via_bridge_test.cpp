/*
 * Runs convert against a LoopbackBridgeDouble, a loopback HTTP server whose replies come from a
 * lambda and which records every request it receives. SetUp points XDG_RUNTIME_DIR at the scratch
 * folder, and publish() writes the bridge.json discovery file there, so the quorvel process can
 * find the double. The tests check that a healthy bridge produces the output (daemon=yes), the
 * exact request body and the token header. They also check that every reason to give up on the
 * bridge falls back to in-process conversion with daemon=no and empty stderr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "services/batch/tests/loopback_bridge_double.h"
#include "services/discovery/bridge_discovery.h"
#include "base/imaging/image_codec.h"
#include "run_process.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The tests compare the written file to these exact bytes, which proves the file came from the
// bridge's artifact and not from a local conversion.
const std::string kAnsweredSVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";

std::string drawnPNG() {
    qv::RGBAImage image{std::vector<uint8_t>(16 * 16 * 4, 255), 16, 16};
    // The first 128 pixels, the top 8 rows of 16, get red channel 10, so the image is not a single
    // colour.
    for (int i = 0; i < 16 * 8; ++i) image.pixels[i * 4] = 10;
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

// Health with the given precision, and one svg artifact for every batch item.
qv::testing::DoubleReply bridgeReply(const qv::testing::ReceivedRequest& request,
                                     const std::string& precision, int itemStatus) {
    // /health reports status ok with the given precision. Every other target, including
    // /bridge/batch-item, gets the item answer with itemStatus as its HTTP status. Its ssim 0.875
    // and edge_iou 0.5 reappear in the summary as 0.87500 and 0.50000.
    qv::testing::DoubleReply reply(200, "");
    if (request.target == "/health") {
        reply.body = nlohmann::json{{"status", "ok"}, {"precision", precision}}.dump();
        return reply;
    }
    const nlohmann::json answer{
        {"svg_text", kAnsweredSVG},
        {"winner_name", "bridge_winner"},
        {"mode_used", "facetor"},
        {"fallback_used", false},
        {"orig_width", 16},
        {"orig_height", 16},
        {"elapsed_s", 0.5},
        {"metrics",
         {{"ssim", 0.875}, {"edge_iou", 0.5}, {"composite", 0.7}, {"byte_size", 10}, {"element_count", 1}}},
        {"artifacts", {{"svg", {{"filename", "out.svg"}, {"encoding", "utf8"}, {"content", kAnsweredSVG}}}}}};
    reply.status = itemStatus;
    reply.body = answer.dump();
    return reply;
}

class ConvertViaBridgeTest : public testing::Test {
  protected:
    void SetUp() override {
        // The last argument, 1, overwrites any value the environment already held.
        setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
        scratch.write("in.png", drawnPNG());
    }
    // Removing the variable keeps later tests from looking for a bridge inside this test's scratch
    // folder.
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    // The file is written to quorvel/bridge.json under the XDG_RUNTIME_DIR set in SetUp, with this
    // test process's pid. An empty token leads to no x-quorvel-token header, as the first test
    // checks.
    void publish(int port, const std::string& token) {
        qv::BridgeDiscoveryInfo info;
        info.port = port;
        info.url = "http://127.0.0.1:" + std::to_string(port);
        info.token = token;
        info.pid = ::getpid();
        qv::BridgeDiscovery::writeBridgeFile(scratch.path() / "quorvel" / "bridge.json", info);
    }
    ProcessResult convert(const std::vector<std::string>& options, const std::string& output = "out.svg") {
        std::vector<std::string> arguments{"convert", "in.png", "-o", output};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runQuorvel(arguments, scratch.path());
    }
    // Keeps only the conversion requests, in the order received, so that /health probes are not
    // counted.
    static std::vector<qv::testing::ReceivedRequest> items(const qv::testing::LoopbackBridgeDouble& bridge) {
        std::vector<qv::testing::ReceivedRequest> found;
        for (const auto& request : bridge.requests())
            if (request.target == "/bridge/batch-item")
                found.push_back(request);
        return found;
    }

    ScratchFolder scratch;
};

// With no token the header is absent. The body must have exactly these keys, so optional keys such
// as preset_id must be left out. The stem comes from out.svg, the CLI default r12 is sent as
// "R12", formats hold only the kind named by the extension, and max_tokens keeps its default of
// 12000.
TEST_F(ConvertViaBridgeTest, ARunningBridgeDoesTheWorkWithTheDocumentedBody) {
    qv::testing::LoopbackBridgeDouble bridge(
        [](const auto& request) { return bridgeReply(request, "q8", 200); });
    publish(bridge.port(), "");
    const ProcessResult result = convert({"--mode", "facetor"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("Saved " + (scratch / "out.svg").string() + " (" +
                                       std::to_string(kAnsweredSVG.size()) +
                                       " bytes) · winner=bridge_winner · daemon=yes · SSIM=0.87500 · "
                                       "EdgeIoU=0.50000 · total="));
    EXPECT_EQ(ScratchFolder::read(scratch / "out.svg"), kAnsweredSVG);

    const auto sent = items(bridge);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].headers.count("x-quorvel-token"), 0u);
    EXPECT_EQ(sent[0].headers.at("content-type"), "application/json");
    const auto body = nlohmann::json::parse(sent[0].body);
    std::set<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.insert(it.key());
    EXPECT_EQ(keys, (std::set<std::string>{"image_path", "stem", "mode", "color_snap", "max_tokens",
                                           "auto_fallback", "monochrome_current_color", "retype",
                                           "outline_text", "cut_ready", "expand_strokes", "weld_same_color",
                                           "knockout_overlaps", "dxf_units", "dxf_version", "dxf_use_splines",
                                           "eps_cmyk", "formats", "image_b64"}));
    EXPECT_EQ(body["image_path"], (scratch / "in.png").string());
    EXPECT_EQ(body["stem"], "out");
    EXPECT_EQ(body["mode"], "facetor");
    EXPECT_EQ(body["dxf_version"], "R12");
    EXPECT_EQ(body["formats"], nlohmann::json({"svg"}));
    EXPECT_EQ(body["max_tokens"], 12000);
}

// The preset id is sent trimmed and lowercased (" Cricut_Vinyl " becomes "cricut_vinyl").
// --width-in 10 sets units "in" and both physical widths to 10, the palette is split at its commas
// into a JSON array, and the 32-character token travels in the header.
TEST_F(ConvertViaBridgeTest, PresetAndOptionalKeysGoOnlyWhenGivenAndTheTokenRidesAlong) {
    qv::testing::LoopbackBridgeDouble bridge(
        [](const auto& request) { return bridgeReply(request, "q8", 200); });
    publish(bridge.port(), std::string(32, 'a'));
    const ProcessResult result =
        convert({"--mode", "facetor", "--preset", " Cricut_Vinyl ", "--width-in", "10", "--min-ssim", "0.9",
                 "--strip-background", "--palette", "#ff0000,#00ff00"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto sent = items(bridge);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.at("x-quorvel-token"), std::string(32, 'a'));
    const auto body = nlohmann::json::parse(sent[0].body);
    EXPECT_EQ(body["preset_id"], "cricut_vinyl");
    EXPECT_EQ(body["include_underbase"], true);
    EXPECT_EQ(body["variant"], "journal");
    EXPECT_EQ(body["units"], "in");
    EXPECT_EQ(body["physical_width"], 10.0);
    EXPECT_EQ(body["dxf_physical_width"], 10.0);
    EXPECT_EQ(body["min_ssim"], 0.9);
    EXPECT_EQ(body["strip_background"], true);
    EXPECT_EQ(body["palette"], nlohmann::json({"#ff0000", "#00ff00"}));
}

// Cases: a BF16 bridge with a model mode is dropped after the health check, so no item is sent. A
// 500 answer comes after one item is sent. --no-daemon sends nothing at all. An EPS request gets
// back only an svg artifact, after one item. In every case the run exits 0, reports daemon=no and
// writes nothing to stderr.
TEST_F(ConvertViaBridgeTest, EveryGiveUpIsSilentAndConvertsInProcess) {
    const struct {
        std::string precision;
        int itemStatus;
        std::vector<std::string> options;
        std::string output;
        std::size_t itemsSent;
    } cases[] = {
        {"BF16", 200, {"--mode", "auto"}, "out.svg", 0},                  // another precision, a model mode
        {"q8", 500, {"--mode", "facetor"}, "out.svg", 1},                 // the bridge fails
        {"q8", 200, {"--mode", "facetor", "--no-daemon"}, "out.svg", 0},  // no daemon wanted
        {"q8", 200, {"--mode", "facetor"}, "out.eps", 1},                 // no artifact of the asked format
    };
    for (const auto& c : cases) {
        qv::testing::LoopbackBridgeDouble bridge(
            [&c](const auto& request) { return bridgeReply(request, c.precision, c.itemStatus); });
        publish(bridge.port(), "");
        const ProcessResult result = convert(c.options, c.output);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.out, HasSubstr("daemon=no"));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(items(bridge).size(), c.itemsSent) << c.precision << " " << c.itemStatus;
        // Only the no-daemon case ends with --no-daemon, and for it even the /health probe must be
        // absent.
        if (c.options.back() == "--no-daemon") {
            EXPECT_TRUE(bridge.requests().empty());
        }
    }
}

// In facetor mode a bridge reporting another precision is still used. In the second call the later
// --use-daemon overrides --no-daemon, so the bridge does the work again.
TEST_F(ConvertViaBridgeTest, AFacetorRunUsesABridgeOfAnyPrecision) {
    qv::testing::LoopbackBridgeDouble bridge(
        [](const auto& request) { return bridgeReply(request, "BF16", 200); });
    publish(bridge.port(), "");
    EXPECT_THAT(convert({"--mode", "facetor"}).out, HasSubstr("daemon=yes"));
    EXPECT_THAT(convert({"--mode", "facetor", "--precision", "bf16", "--no-daemon", "--use-daemon"}).out,
                HasSubstr("daemon=yes"));
}

}  // namespace
