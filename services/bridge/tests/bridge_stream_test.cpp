/*
 * Drives the bridge's /convert/stream route end to end over real loopback sockets and curl. It
 * checks the chunked server-sent-event stream from its first "queued" stage to a closing complete
 * or cancelled event and the zero-length final chunk. Each fixture test starts its own
 * LocalBridgeServer through startWith, which wraps the given decoder in a
 * NativePipelineOrchestrator. The facetor conversions here finish with a null decoder, while
 * BlockingDecoder holds a decode open so that cancellation, queueing on the heavy lane and server
 * shutdown can be seen mid-run. Job IDs are read back from the X-Quorvel-Job-Id header and then
 * checked against the stored jobs and the /jobs/<id>/cancel route.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "bridge_test_client.h"
#include "services/bridge/local_bridge_server.h"
#include "test_images.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::httpRequest;

// Reports one token, then decodes until it is asked to stop (or a generous bound passes).
class BlockingDecoder : public NativeSVGDecoderBackend {
  public:
    // These overrides report a loaded model and do nothing on warmup or unload, so only the two
    // generate methods shape what the tests see.
    std::string precision() override { return "q8"; }
    bool isModelLoaded() override { return true; }
    void warmup(std::stop_token) override {}
    void unload() noexcept override {}

    // Both decode entry points behave alike: block throws NativeRunCancelled once stop is
    // requested, so the runtime_error after it is reached only when the 20-second wait runs out
    // with no stop.
    NativeFastDecode generateFast(const std::vector<std::uint8_t>&, std::int64_t,
                                  const NativeDecodeProgressCallback& onProgress, std::stop_token stop) override {
        block(onProgress, stop);
        throw std::runtime_error("decode was never cancelled");
    }
    NativeBestOfNDecode generateBestOfN(const std::vector<std::uint8_t>&, const std::vector<CandidateSpec>&,
                                        std::int64_t, const NativeDecodeProgressCallback& onProgress,
                                        std::stop_token stop) override {
        block(onProgress, stop);
        throw std::runtime_error("decode was never cancelled");
    }

  private:
    // The progress callback fires once, with a "decode" stage and a partial SVG, before the wait
    // begins. That single report is what the tests wait for as "event: token" before they cancel
    // or stop.
    void block(const NativeDecodeProgressCallback& onProgress, std::stop_token stop) {
        if (onProgress)
            onProgress(NativeDecodeProgress{"decode", 10, 1, 20.0, "<svg xmlns=\"http://www.w3.org/2000/svg\""});
        // The mutex and condition variable are local and nothing notifies them; they exist only to
        // give the stop-aware wait something to wait on.
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is always false, so this stop_token overload of wait_for returns false
        // both on a stop request and on the 20 s timeout. Checking stop_requested tells the two
        // apart, and only a stop becomes NativeRunCancelled.
        if (never.wait_for(lock, stop, 20s, [] { return false; }) || stop.stop_requested())
            throw NativeRunCancelled();
    }
};

// Each test owns one server; startWith sets server and port, and every helper reaches the server
// through them, so it must run before any request.
class BridgeStreamTest : public testing::Test {
  protected:
    // Port 0 lets the OS pick a free port, which start returns. Default BridgeLimits apply unless
    // a test narrows them.
    void startWith(std::shared_ptr<NativeSVGDecoderBackend> decoder, BridgeLimits limits = {}) {
        LocalBridgeServerConfig config;
        config.orchestrator = std::make_shared<NativePipelineOrchestrator>(std::move(decoder), "q8");
        config.limits = limits;
        server = std::make_unique<LocalBridgeServer>(std::move(config));
        port = server->start(0);
    }
    // Adds the server's token so the request passes the token check. Because std::map::emplace
    // does not overwrite, a token header the caller already supplied wins.
    std::string streamRequest(const nlohmann::json& body, std::map<std::string, std::string> headers = {}) {
        headers.emplace("X-Quorvel-Token", server->bridgeToken());
        return httpRequest("POST", "/convert/stream", port, headers, body.dump());
    }
    // Returns an empty string when the job header has not arrived yet, so callers check the ID's
    // length or emptiness before using it.
    static std::string jobIDOf(const std::string& raw) {
        std::smatch found;
        return std::regex_search(raw, found, std::regex("X-Quorvel-Job-Id: ([0-9a-f]+)\r\n")) ? found[1].str() : "";
    }

    std::unique_ptr<LocalBridgeServer> server;
    std::uint16_t port = 0;
};

// curl runs with -N so output is not buffered, --raw so the chunk framing stays in the body, and
// -D- so the head goes to stdout with it. The JSON body is read from a scratch file with
// --data-binary @file rather than placed on the command line.
TEST_F(BridgeStreamTest, CurlStreamsAFacetorConversionFromQueuedToComplete) {
    startWith(nullptr);
    ScratchFolder scratch;
    const auto body = scratch.write("body.json", nlohmann::json{{"image_b64", test::pictureBase64()},
                                                                {"mode", "facetor"}}.dump());
    const std::string raw = test::shellOutput("curl -sN --raw -D- -H 'X-Quorvel-Token: " + server->bridgeToken() +
                                              "' --data-binary @'" + body.string() + "' http://127.0.0.1:" +
                                              std::to_string(port) + "/convert/stream");
    auto answer = test::parseAnswer(raw);
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.headers["Content-Type"], "text/event-stream; charset=utf-8");
    EXPECT_EQ(answer.headers["Transfer-Encoding"], "chunked");
    EXPECT_EQ(answer.headers["Cache-Control"], "no-cache");
    EXPECT_EQ(answer.headers.count("Content-Length"), 0u);
    const std::string jobID = answer.headers["X-Quorvel-Job-Id"];
    EXPECT_TRUE(std::regex_match(jobID, std::regex("[0-9a-f]{12}"))) << jobID;

    // The first stage event's data runs from just after "data: " to the next newline. Parsing it
    // as JSON checks that the queued stage carries exactly these three fields.
    const std::string first = "event: stage\ndata: ";
    const auto firstAt = answer.body.find(first);
    ASSERT_NE(firstAt, std::string::npos);
    const auto firstData = nlohmann::json::parse(answer.body.substr(firstAt + first.size(),
                                                                    answer.body.find('\n', firstAt + first.size()) -
                                                                        firstAt - first.size()));
    EXPECT_EQ(firstData, (nlohmann::json{{"job_id", jobID}, {"stage", "queued"}, {"message", "Preparing input..."}}));
    // Sixteen characters is the length of "event: complete\n", so the last event in the body must
    // be complete. That event must also carry this job's ID.
    const auto lastEvent = answer.body.rfind("event: ");
    EXPECT_EQ(answer.body.substr(lastEvent, 16), "event: complete\n");
    EXPECT_NE(answer.body.find("\"job_id\":\"" + jobID + "\"", lastEvent), std::string::npos);
    // With --raw the chunked terminator stays in the body, so its last five bytes are the
    // zero-length chunk.
    EXPECT_EQ(answer.body.substr(answer.body.size() - 5), "0\r\n\r\n");
    EXPECT_TRUE(server->getStoredJob(jobID));
}

TEST_F(BridgeStreamTest, CancelWhileDecodingEndsTheStreamAndASecondCancelFindsNothing) {
    startWith(std::make_shared<BlockingDecoder>());
    test::ClientSocket client(port);
    client.send(streamRequest({{"image_b64", test::pictureBase64()}, {"mode", "fast"}}));
    // Waiting for the token ensures the decode is already parked inside BlockingDecoder::block
    // before the cancel is sent.
    const std::string opening = client.readUntil("event: token");
    const std::string jobID = jobIDOf(opening);
    ASSERT_EQ(jobID.size(), 12u) << opening;

    // Each cancel goes over its own fresh connection, while the stream stays open on the first
    // client.
    const auto cancel = [&] {
        return nlohmann::json::parse(
            test::roundTrip(port, httpRequest("POST", "/jobs/" + jobID + "/cancel", port,
                                             {{"X-Quorvel-Token", server->bridgeToken()}}))
                .body);
    };
    // Cancelling an active job reports true, and the stream then ends with a cancelled event and
    // the final chunk. A second cancel reports not_active, and a cancelled job is never stored.
    EXPECT_EQ(cancel(), (nlohmann::json{{"job_id", jobID}, {"cancelled", true}}));
    const std::string rest = client.readToEnd();
    EXPECT_NE(rest.find("event: cancelled\ndata: {\"job_id\":\"" + jobID + "\",\"message\":\"Cancelled\"}"),
              std::string::npos);
    EXPECT_EQ(rest.substr(rest.size() - 5), "0\r\n\r\n");
    EXPECT_EQ(cancel(), (nlohmann::json{{"job_id", jobID}, {"cancelled", false}, {"reason", "not_active"}}));
    EXPECT_FALSE(server->getStoredJob(jobID));
}

// Streams convert on the heavy lane like every conversion: beyond its workers a stream says
// "queued" and waits; a stream cancelled while it waits never starts its conversion.
TEST_F(BridgeStreamTest, StreamsWaitTheirTurnOnTheHeavyLaneAndSayQueued) {
    // With a single heavy worker, the first stream's blocked decode holds the lane, so the next
    // two streams can only queue.
    BridgeLimits oneHeavyWorker;
    oneHeavyWorker.heavyWorkers = 1;
    startWith(std::make_shared<BlockingDecoder>(), oneHeavyWorker);
    const std::string request = streamRequest({{"image_b64", test::pictureBase64()}, {"mode", "fast"}});
    const auto cancel = [&](const std::string& jobID) {
        return nlohmann::json::parse(test::roundTrip(port, httpRequest("POST", "/jobs/" + jobID + "/cancel", port,
                                                                       {{"X-Quorvel-Token", server->bridgeToken()}}))
                                         .body)
            .value("cancelled", false);
    };
    test::ClientSocket running(port);
    running.send(request);
    // The token shows the first stream has the one worker before the others connect.
    const std::string runningID = jobIDOf(running.readUntil("event: token"));
    // Connected only now: a connection silent since the start could meet its header deadline
    // on a slow (sanitized) build.
    test::ClientSocket waiting(port), cancelledWhileWaiting(port);
    for (test::ClientSocket* client : {&waiting, &cancelledWhileWaiting}) {
        client->send(request);
        // A queued stream still gets its head and queued stage at once; only the decode waits.
        const std::string opening = client->readUntil("Preparing input...");
        EXPECT_NE(opening.find("\"stage\":\"queued\""), std::string::npos) << opening;
    }
    // No further byte arrives within 300 ms while the lane is busy.
    EXPECT_TRUE(waiting.staysOpenFor(300ms)) << "no event while the heavy lane is busy";
    // readUntil returns at once when the marker is already in the buffer, so these calls only pull
    // the job ID from bytes received earlier.
    const std::string waitingID = jobIDOf(waiting.readUntil("Preparing input..."));
    const std::string cancelledID = jobIDOf(cancelledWhileWaiting.readUntil("Preparing input..."));

    // The stream that is still waiting is cancelled first, then the running one. That frees the
    // worker for the remaining waiting stream, which must then reach its token.
    EXPECT_TRUE(cancel(cancelledID)) << "a waiting stream is an active job";
    EXPECT_TRUE(cancel(runningID));
    EXPECT_NE(running.readToEnd().find("event: cancelled"), std::string::npos);
    const std::string turn = waiting.readUntil("event: token");
    EXPECT_NE(turn.find("event: token"), std::string::npos) << "its turn has come: " << turn;
    EXPECT_TRUE(cancel(waitingID));
    // The stream cancelled while waiting ends with cancelled and its final chunk but no token, so
    // its decode never ran.
    const std::string neverStarted = cancelledWhileWaiting.readToEnd();
    EXPECT_NE(neverStarted.find("event: cancelled"), std::string::npos);
    EXPECT_EQ(neverStarted.find("event: token"), std::string::npos);
    EXPECT_EQ(neverStarted.substr(neverStarted.size() - 5), "0\r\n\r\n");
}

// Decoded sources share one budget: a stream whose image does not fit is refused before its head.
TEST_F(BridgeStreamTest, AStreamWhoseImageExceedsTheBudgetIsRefusedBeforeItsHead) {
    BridgeLimits tinyBudget;
    tinyBudget.imageBytesInFlight = 16;  // less than the smallest test picture
    startWith(nullptr, tinyBudget);
    // The 503 arrives as a plain JSON answer rather than a stream, because the budget check fails
    // before any stream head is written.
    const auto answer = test::roundTrip(port, streamRequest({{"image_b64", test::pictureBase64(8)}, {"mode", "facetor"}}));
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(answer.body,
              "{\"detail\":\"Too many images are waiting to be converted; send the request again shortly.\"}");
}

TEST_F(BridgeStreamTest, StoppingTheServerCancelsItsStreams) {
    startWith(std::make_shared<BlockingDecoder>());
    test::ClientSocket client(port);
    client.send(streamRequest({{"image_b64", test::pictureBase64()}, {"mode", "accurate"}}));
    client.readUntil("event: token");
    // BlockingDecoder would hold the decode for 20 s, so finishing within 10 s shows that stop
    // requests a stop on the running decode rather than waiting it out. The client still receives
    // a cancelled event.
    const auto start = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_NE(client.readToEnd().find("event: cancelled"), std::string::npos);
}

TEST_F(BridgeStreamTest, TheEleventhStreamedJobEvictsTheFirst) {
    startWith(nullptr);
    std::vector<std::string> jobIDs;
    // Each stream is read to its end before the next starts, so the jobs complete in creation
    // order. After eleven, only the first is gone, which means the store keeps the ten most
    // recent.
    for (int i = 0; i < 11; ++i) {
        test::ClientSocket client(port);
        client.send(streamRequest({{"image_b64", test::pictureBase64(8)}, {"mode", "facetor"}}));
        const std::string raw = client.readToEnd();
        ASSERT_NE(raw.find("event: complete"), std::string::npos) << raw.substr(0, 400);
        jobIDs.push_back(jobIDOf(raw));
    }
    EXPECT_FALSE(server->getStoredJob(jobIDs.front()));
    for (std::size_t i = 1; i < jobIDs.size(); ++i) EXPECT_TRUE(server->getStoredJob(jobIDs[i])) << i;
}

TEST_F(BridgeStreamTest, AClientThatLeavesDoesNotStopItsJob) {
    startWith(nullptr);
    std::string jobID;
    {
        test::ClientSocket client(port);
        // The client reads only the response head and then closes when it leaves scope; the job is
        // expected to finish and be stored anyway.
        client.send(streamRequest({{"image_b64", test::pictureBase64(64)}, {"mode", "facetor"}}));
        jobID = jobIDOf(client.readUntil("X-Quorvel-Job-Id"));
        client.readUntil("\r\n\r\n");
    }
    ASSERT_FALSE(jobID.empty());
    // Storing happens in the background, so the test polls every 20 ms for up to 20 s.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!server->getStoredJob(jobID) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(server->getStoredJob(jobID));
}

// The config is built by hand to enable the design tool's loopback exemption, which startWith does
// not expose.
TEST_F(BridgeStreamTest, RefusedStreamsAnswerJSONWithTheirOriginsCORS) {
    LocalBridgeServerConfig config;
    config.orchestrator = std::make_shared<NativePipelineOrchestrator>(nullptr, "q8");
    config.initialAllowFigmaLoopback = true;
    server = std::make_unique<LocalBridgeServer>(std::move(config));
    port = server->start(0);
    ScratchFolder scratch;
    const auto png = scratch.write("picture.png", "not really");
    const std::string origin = "http://localhost:5173";
    const struct {
        std::string body;
        std::map<std::string, std::string> headers;
        int status;
        std::string detail;
    } cases[] = {
        {nlohmann::json{{"image_b64", test::pictureBase64()}, {"mode", "Poster"}}.dump(),
         {{"X-Quorvel-Token", server->bridgeToken()}}, 400, "Unsupported mode: poster"},
        {nlohmann::json{{"mode", "poster"}}.dump(), {{"X-Quorvel-Token", server->bridgeToken()}}, 400,
         "Provide either image_path or image_b64."},
        {"[1, 2]", {{"X-Quorvel-Token", server->bridgeToken()}}, 400, "Expected JSON object payload."},
        // Let in by the design tool's exemption, which does not reach the user's files.
        {nlohmann::json{{"image_path", png.string()}}.dump(), {{"Origin", kDesignToolOrigin}}, 401,
         "Invalid or missing X-Quorvel-Token."},
        {"{}", {}, 401, "Invalid or missing X-Quorvel-Token."},
    };
    // emplace does not replace an Origin the case already set, so the design-tool case keeps its
    // own origin and skips the CORS check. The other cases must echo the test origin in
    // Access-Control-Allow-Origin.
    for (const auto& c : cases) {
        auto headers = c.headers;
        headers.emplace("Origin", origin);
        auto answer = test::roundTrip(port, httpRequest("POST", "/convert/stream", port, headers, c.body));
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.headers["Content-Type"], "application/json");
        EXPECT_EQ(nlohmann::json::parse(answer.body).value("detail", ""), c.detail) << c.body;
        if (headers.at("Origin") == origin) {
            EXPECT_EQ(answer.headers["Access-Control-Allow-Origin"], origin);
        }
    }
    // A body that is not JSON at all gives 500, unlike JSON that is not an object, which gives
    // 400.
    auto notJSON = test::roundTrip(
        port, httpRequest("POST", "/convert/stream", port, {{"X-Quorvel-Token", server->bridgeToken()}}, "nope"));
    EXPECT_EQ(notJSON.status, 500);
}

}  // namespace
}  // namespace qv
