/*
 * Tests how the batch runner uses a bridge daemon found through a discovery file: probing its
 * health endpoint, and sending one batch item to it for conversion. Each test writes a discovery
 * file that points at a loopback double on a port the kernel chose. It then lets the runner call
 * that double and checks two things: what the runner returned or threw, and the requests the
 * double recorded. The cases cover fallbacks in the health answer, absent, failing or slow
 * bridges, proxy variables, the shape of the request body, the token header, error kinds,
 * redirects and cancellation.
 */
#include "services/batch/daemon_delegation.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "services/batch/batch_runner_error.h"
#include "services/batch/loopback_http.h"
#include "services/batch/tests/loopback_bridge_double.h"
#include "services/discovery/bridge_device_label.h"
#include "base/encoding/base64.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::DoubleReply;
using testing::LoopbackBridgeDouble;
using testing::ReceivedRequest;

// Writes a discovery file that names the loopback host, the given port and the current process id.
// It returns the same info so a test can compare a probe result with it or dispatch straight to
// it.
BridgeDiscoveryInfo publish(const fs::path& file, int port, const std::string& token) {
    const BridgeDiscoveryInfo info{"127.0.0.1", port, "http://127.0.0.1:" + std::to_string(port), token, ::getpid(),
                                   "1.0.0"};
    BridgeDiscovery::writeBridgeFile(file, info);
    return info;
}

// The handler gives every request the same status and body, whatever its target.
LoopbackBridgeDouble::Handler answering(int status, std::string body) {
    return [status, body](const ReceivedRequest&) { return DoubleReply{status, body}; };
}

// A complete successful batch-item answer; the failure test parses it and drops a member to build
// a reply the decoder must reject.
const std::string kAnswer = R"({"svg_text": "<svg/>", "winner_name": "facetor", "mode_used": "facetor",
    "fallback_used": false, "orig_width": 4, "orig_height": 2, "elapsed_s": 0.25,
    "metrics": {"ssim": 0.9, "edge_iou": 0.8, "composite": 0.85, "byte_size": 6, "element_count": 1},
    "artifacts": {"svg": {"filename": "a.svg", "encoding": "utf8", "content": "<svg/>"}}})";

// Each body is served as a 200 on /health. Only a JSON object whose status is exactly the string
// "ok" is accepted; anything else yields no status. Members of the wrong type fall back to false,
// "q8" and the bridge device label, as the second case shows.
TEST(DaemonProbeTest, ReadsTheHealthAnswerWithItsFallbacks) {
    struct Case {
        std::string body;
        std::optional<DaemonProbeStatus> expected;  // info filled in below
    };
    const std::string label(kBridgeDeviceLabel);
    const std::vector<Case> cases = {
        {R"({"status":"ok"})", DaemonProbeStatus{{}, false, "q8", label}},
        {R"({"status":"ok","precision":3,"model_loaded":"yes","device":null})", DaemonProbeStatus{{}, false, "q8", label}},
        {R"({"status":"ok","precision":"bf16","model_loaded":true,"device":"dev"})",
         DaemonProbeStatus{{}, true, "bf16", "dev"}},
        {R"({"status":"OK"})", std::nullopt},
        {R"({"status":true})", std::nullopt},
        {R"({"model_loaded":true})", std::nullopt},
        {R"(["status","ok"])", std::nullopt},
        {"not json", std::nullopt},
    };
    // A fresh folder and double for each case keep the recorded request count at exactly one.
    for (const Case& c : cases) {
        ScratchFolder scratch;
        LoopbackBridgeDouble bridge(answering(200, c.body));
        const auto info = publish(scratch / "bridge.json", bridge.port(), "tok");
        auto expected = c.expected;
        // The info is only known after publishing, because the port comes from the double, so it
        // is merged into the expectation here.
        if (expected)
            expected->info = info;
        EXPECT_EQ(BatchRunner::probeDaemon(scratch / "bridge.json"), expected) << c.body;
        ASSERT_EQ(bridge.requests().size(), 1u);
        EXPECT_EQ(bridge.requests()[0].target, "/health");
        EXPECT_EQ(bridge.requests()[0].headers.count("x-quorvel-token"), 0u) << "the probe carries no token";
    }
}

// A missing discovery file, a non-200 health answer with an "ok" body, and a published port with
// no listener each yield nothing.
TEST(DaemonProbeTest, NoUsableBridgeIsNothing) {
    ScratchFolder scratch;
    EXPECT_FALSE(BatchRunner::probeDaemon(scratch / "missing.json"));
    {
        // The inner scope destroys this double before the last check, so its port is closed by
        // then.
        LoopbackBridgeDouble failing(answering(500, R"({"status":"ok"})"));
        publish(scratch / "bridge.json", failing.port(), "");
        EXPECT_FALSE(BatchRunner::probeDaemon(scratch / "bridge.json"));
    }
    // The double is gone: nothing listens on its port any more.
    EXPECT_FALSE(BatchRunner::probeDaemon(scratch / "bridge.json"));
}

// The answer is correct but arrives after 2000 ms, and the probe must give up on it rather than
// wait.
TEST(DaemonProbeTest, ABridgeTooSlowToAnswerHealthIsNotUsed) {
    ScratchFolder scratch;
    LoopbackBridgeDouble slow([](const ReceivedRequest&) {
        return DoubleReply{200, R"({"status":"ok"})", {}, std::chrono::milliseconds(2000)};
    });
    publish(scratch / "bridge.json", slow.port(), "");
    EXPECT_FALSE(BatchRunner::probeDaemon(scratch / "bridge.json"));
}

// Every common proxy variable points at a second double, and no_proxy is cleared. Both the probe
// and the dispatch must still reach the bridge directly, and the proxy must see nothing.
TEST(DaemonProbeTest, AProxyFromTheEnvironmentNeverSeesTheRequests) {
    ScratchFolder scratch;
    LoopbackBridgeDouble proxy(answering(200, R"({"status":"ok"})"));
    LoopbackBridgeDouble bridge([](const ReceivedRequest& r) {
        return r.target == "/health" ? DoubleReply{200, R"({"status":"ok"})"} : DoubleReply{200, kAnswer};
    });
    const std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
    ScopedEnvironment http("http_proxy", proxyURL), all("ALL_PROXY", proxyURL), upper("HTTP_PROXY", proxyURL);
    ScopedEnvironment none("no_proxy", "");
    const auto info = publish(scratch / "bridge.json", bridge.port(), "secret");
    ASSERT_TRUE(BatchRunner::probeDaemon(scratch / "bridge.json"));
    // The image does not exist; the test only needs the dispatch request to be sent, not
    // converted.
    const BatchDiscoveredFile item{scratch / "missing.png", "missing.png", "", "missing"};
    BatchRunner::dispatchViaDaemon(info, item, BatchJobOptions{});
    EXPECT_EQ(bridge.requests().size(), 2u);
    EXPECT_TRUE(proxy.requests().empty());
}

// A 10-byte PNG header goes through a full dispatch, and the method, target, headers and each body
// member are checked.
TEST(DaemonDispatchTest, SendsTheFileAndTheJobSettings) {
    ScratchFolder scratch;
    // The explicit length of 10 keeps the embedded zero byte, which a plain literal would cut off.
    const fs::path image = scratch.write("photo.png", std::string("\x89PNG\r\n\x1a\n\x00\x01", 10));
    LoopbackBridgeDouble bridge(answering(200, kAnswer));
    const auto info = publish(scratch / "bridge.json", bridge.port(), "0123abcd");
    BatchJobOptions options;
    options.conversion.mode = NativeTraceMode::facetor;
    options.conversion.formats = {BatchOutputFormat::png, BatchOutputFormat::dxf};
    options.conversion.maxColors = 4;
    options.conversion.palette = std::vector<std::string>{"#112233"};
    options.conversion.presetID = " ";
    options.conversion.dxfOptions.physicalWidth = 120.5;
    const BatchDiscoveredFile item{image, "sub/photo.png", "sub", "photo"};

    const BridgeBatchItemResponse answer = BatchRunner::dispatchViaDaemon(info, item, options);
    EXPECT_EQ(answer.artifacts.at("svg").content, "<svg/>");
    EXPECT_EQ(answer.metrics.elementCount, 1);

    ASSERT_EQ(bridge.requests().size(), 1u);
    const ReceivedRequest sent = bridge.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/bridge/batch-item");
    EXPECT_EQ(sent.headers.at("x-quorvel-token"), "0123abcd");
    EXPECT_EQ(sent.headers.at("content-type"), "application/json");
    const Json body = Json::parse(sent.body);
    // The 19 members of a bare body, plus seven more that these options and the readable image
    // add.
    EXPECT_EQ(body.size(), 19u + 7u);
    EXPECT_EQ(body["image_path"], image.string());
    EXPECT_EQ(body["stem"], "photo");
    EXPECT_EQ(body["mode"], "facetor");
    EXPECT_EQ(body["formats"], Json::array({"png", "dxf"}));
    // The image travels base64-encoded, and decoding must return all ten bytes, zero included.
    EXPECT_EQ(Base64::decode(body["image_b64"].get<std::string>()),
              std::vector<std::uint8_t>({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 1}));
    EXPECT_EQ(body["max_colors"], 4);
    EXPECT_EQ(body["palette"], Json::array({"#112233"}));
    EXPECT_EQ(body["dxf_physical_width"], 120.5);
    EXPECT_EQ(body["preset_id"], " ") << "a blank preset id is sent as it stands";
    EXPECT_EQ(body["include_underbase"], false);
    EXPECT_EQ(body["variant"], "journal");
    // These two stay out even with this many options set.
    EXPECT_FALSE(body.contains("strip_background"));
    EXPECT_FALSE(body.contains("min_ssim"));
}

// Builds the body directly, with no network. With no formats and an empty preset id, exactly the
// 19 base members remain, and formats is still present as an empty array.
TEST(DaemonDispatchTest, OptionalMembersStayOutWhenUnset) {
    BatchJobOptions options;
    options.conversion.formats = {};
    options.conversion.presetID = "";
    const Json body = BatchRunner::batchItemRequestBody({"/nowhere/x.png", "x.png", "", "x"}, options);
    EXPECT_EQ(body.size(), 19u) << body.dump();
    EXPECT_EQ(body["formats"], Json::array());
    for (const char* key : {"image_b64", "preset_id", "include_underbase", "variant", "palette", "max_colors"})
        EXPECT_FALSE(body.contains(key)) << key;
}

// An empty token leaves the header off entirely, rather than sending it empty.
TEST(DaemonDispatchTest, AnEmptyTokenSendsNoTokenHeader) {
    ScratchFolder scratch;
    LoopbackBridgeDouble bridge(answering(200, kAnswer));
    const auto info = publish(scratch / "bridge.json", bridge.port(), "");
    BatchRunner::dispatchViaDaemon(info, {scratch / "x.png", "x.png", "", "x"}, BatchJobOptions{});
    EXPECT_EQ(bridge.requests().at(0).headers.count("x-quorvel-token"), 0u);
}

// Four failures, each with its own outcome. A 404 is a daemonError that quotes the body. A 500
// with an unreadable body falls back to "HTTP error". A 200 missing artifacts is a decoding error.
// Port 70000 is refused as an invalid URL.
TEST(DaemonDispatchTest, FailuresKeepTheirKind) {
    ScratchFolder scratch;
    const BatchDiscoveredFile item{scratch / "x.png", "x.png", "", "x"};
    {
        LoopbackBridgeDouble bridge(answering(404, R"({"detail": "Not found"})"));
        const auto info = publish(scratch / "bridge.json", bridge.port(), "");
        try {
            BatchRunner::dispatchViaDaemon(info, item, BatchJobOptions{});
            FAIL() << "a 404 must throw";
        } catch (const BatchRunnerError& error) {
            EXPECT_EQ(error.kind(), BatchRunnerError::Kind::daemonError);
            EXPECT_STREQ(error.what(), R"(Daemon batch request failed: {"detail": "Not found"})");
        }
    }
    {
        LoopbackBridgeDouble bridge(answering(500, "\xff\xfe"));
        const auto info = publish(scratch / "bridge.json", bridge.port(), "");
        // The inner catch checks the message, then rethrows so EXPECT_THROW still sees the
        // exception type.
        EXPECT_THROW(
            {
                try {
                    BatchRunner::dispatchViaDaemon(info, item, BatchJobOptions{});
                } catch (const BatchRunnerError& error) {
                    EXPECT_STREQ(error.what(), "Daemon batch request failed: HTTP error");
                    throw;
                }
            },
            BatchRunnerError);
    }
    {
        Json incomplete = Json::parse(kAnswer);
        incomplete.erase("artifacts");
        LoopbackBridgeDouble bridge(answering(200, incomplete.dump()));
        const auto info = publish(scratch / "bridge.json", bridge.port(), "");
        EXPECT_THROW(BatchRunner::dispatchViaDaemon(info, item, BatchJobOptions{}), BatchRecordDecodingError);
    }
    // The port is above 65535, the largest TCP port, so the URL is rejected before any connection
    // and no double is needed.
    BridgeDiscoveryInfo outOfRange;
    outOfRange.port = 70000;
    try {
        BatchRunner::dispatchViaDaemon(outOfRange, item, BatchJobOptions{});
        FAIL() << "an impossible port must throw";
    } catch (const BatchRunnerError& error) {
        EXPECT_STREQ(error.what(), "Invalid daemon bridge URL.");
    }
}

// The bridge answers 307 and points at a second double. Dispatch must throw, and the token must
// never reach the second double.
TEST(DaemonDispatchTest, ARedirectIsNotFollowed) {
    ScratchFolder scratch;
    LoopbackBridgeDouble elsewhere(answering(200, kAnswer));
    LoopbackBridgeDouble bridge([&](const ReceivedRequest&) {
        return DoubleReply{307, "", {"Location: http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/bridge/batch-item"}};
    });
    const auto info = publish(scratch / "bridge.json", bridge.port(), "secret");
    EXPECT_THROW(BatchRunner::dispatchViaDaemon(info, {scratch / "x.png", "x.png", "", "x"}, BatchJobOptions{}),
                 BatchRunnerError);
    EXPECT_TRUE(elsewhere.requests().empty());
}

// The reply is held back 20 s, and a stop after 200 ms must end the dispatch as
// NativeRunCancelled. The double's own delay also ends when it is destroyed, so teardown does not
// wait out the 20 s.
TEST(DaemonDispatchTest, AStopEndsAWaitingRequestAsCancelled) {
    ScratchFolder scratch;
    LoopbackBridgeDouble slow([](const ReceivedRequest&) {
        return DoubleReply{200, kAnswer, {}, std::chrono::milliseconds(20000)};
    });
    const auto info = publish(scratch / "bridge.json", slow.port(), "");
    std::stop_source stop;
    // The jthread joins at the end of the scope, after the throw has been checked.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    EXPECT_THROW(BatchRunner::dispatchViaDaemon(info, {scratch / "x.png", "x.png", "", "x"}, BatchJobOptions{},
                                                stop.get_token()),
                 NativeRunCancelled);
}

}  // namespace
}  // namespace qv
