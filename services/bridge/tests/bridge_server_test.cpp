/*
 * Runs real LocalBridgeServer instances on loopback ports and talks to them through raw sockets,
 * curl and shell tools. The tests cover routing and preflights, the token, Host and origin rules,
 * the private discovery file and which server owns it, and start, restart and port fallback. They
 * also cover request framing and body refusals, per-phase deadlines, eviction at the connection
 * limit and the shared budget for body bytes. Servers come from configWith with an orchestrator
 * that has only the tracer, and start(0) binds an ephemeral port and returns it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "bridge_test_client.h"
#include "services/bridge/bridge_connection.h"
#include "services/discovery/bridge_discovery.h"
#include "services/bridge/local_bridge_server.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::roundTrip;
using test::httpRequest;

// With a null decoder only the tracer is left, so health reports model_loaded false and the
// precision label given here.
std::shared_ptr<NativePipelineOrchestrator> tracerOnly() {
    return std::make_shared<NativePipelineOrchestrator>(nullptr, "q8");
}

// A nullopt file means no discovery file is written; limits stay at their defaults unless a test
// narrows them.
LocalBridgeServerConfig configWith(std::optional<std::filesystem::path> file, BridgeLimits limits = {}) {
    LocalBridgeServerConfig config;
    config.orchestrator = tracerOnly();
    config.bridgeFileURL = std::move(file);
    config.limits = limits;
    return config;
}

// Each test gets a fresh scratch folder. file lies inside a subfolder that does not yet exist, so
// start has to create that subfolder itself.
class BridgeServerTest : public testing::Test {
  protected:
    ScratchFolder scratch;
    std::filesystem::path file = scratch.path() / "quorvel" / "bridge.json";
};

TEST_F(BridgeServerTest, AnswersPreflightsUnknownRoutesAndHealth) {
    LocalBridgeServer server(configWith(std::nullopt));
    const std::uint16_t port = server.start(0);

    // A preflight needs no token and gets 204 with an empty body and the loopback origin echoed.
    auto preflight = roundTrip(port, httpRequest("OPTIONS", "/x", port, {{"Origin", "http://localhost:5173"}}));
    EXPECT_EQ(preflight.statusLine, "HTTP/1.1 204 No Content");
    EXPECT_EQ(preflight.headers["Content-Length"], "0");
    EXPECT_EQ(preflight.headers["Content-Type"], "text/plain");
    EXPECT_EQ(preflight.headers["Access-Control-Allow-Origin"], "http://localhost:5173");
    EXPECT_EQ(preflight.headers["Vary"], "Origin");

    // Routes match method and path exactly. A trailing slash, a wrong method or GET on a POST
    // route gets 404, whose detail names the method and path, and the answer carries no
    // allow-origin header.
    for (const auto& [method, path] : {std::pair("GET", "/nope"), {"GET", "/health/"}, {"POST", "/health"},
                                       {"GET", "/jobs/abc/cancel"}, {"GET", "/convert/stream"}}) {
        auto missing = roundTrip(port, httpRequest(method, path, port));
        EXPECT_EQ(missing.statusLine, "HTTP/1.1 404 Not Found");
        EXPECT_EQ(missing.body, std::string("{\"detail\":\"Route not found: ") + method + " " + path + "\"}");
        EXPECT_EQ(missing.headers.count("Access-Control-Allow-Origin"), 0u);
    }

    // The lower-case method and the query string still reach the health route, and the answer
    // tells the client the connection closes.
    auto health = roundTrip(port, httpRequest("get", "/health?probe=1", port));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.headers["Connection"], "close");
    const auto body = nlohmann::json::parse(health.body);
    EXPECT_EQ(body["status"], "ok");
    EXPECT_EQ(body["model_loaded"], false);
    EXPECT_EQ(body["precision"], "q8");
}

// Through curl, a wrong token gets 401, while the right token sent under a mixed-case header name
// reaches the cancel route, which reports the unknown job as not active. A foreign Host is refused
// with 400 even with a valid token, and also on the health route, which needs no token.
TEST_F(BridgeServerTest, CurlMeetsTheTokenAndHostRules) {
    LocalBridgeServer server(configWith(std::nullopt));
    const std::uint16_t port = server.start(0);
    const std::string base = "curl -s -w ' %{http_code}' -X POST http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(test::shellOutput(base + "/jobs/x/cancel -H 'X-Quorvel-Token: wrong'"),
              "{\"detail\":\"Invalid or missing X-Quorvel-Token.\"} 401");
    EXPECT_EQ(test::shellOutput(base + "/jobs/x/cancel -H 'x-QUORVEL-token: " + server.bridgeToken() + "'"),
              "{\"cancelled\":false,\"job_id\":\"x\",\"reason\":\"not_active\"} 200");
    const std::string rebound = test::shellOutput(base + "/jobs/x/cancel -H 'Host: evil.example' -H 'X-Quorvel-Token: " +
                                                  server.bridgeToken() + "'");
    // Only the status is compared: the last three characters are the code that -w appends.
    EXPECT_EQ(rebound.substr(rebound.size() - 3), "400");
    EXPECT_EQ(test::shellOutput("curl -s -o /dev/null -w '%{http_code}' -H 'Host: evil.example' http://127.0.0.1:" +
                                std::to_string(port) + "/health"),
              "400");
}

// The exemption can be changed while the server runs. With it on, the literal null origin still
// needs a token, while the design-tool origin passes and is echoed back. Turning it off applies to
// the next request without a restart.
TEST_F(BridgeServerTest, DesignToolExemptionAdmitsItsOriginButNeverNull) {
    LocalBridgeServerConfig config = configWith(std::nullopt);
    config.initialAllowFigmaLoopback = true;
    LocalBridgeServer server(std::move(config));
    const std::uint16_t port = server.start(0);
    auto fromNull = roundTrip(port, httpRequest("POST", "/jobs/x/cancel", port, {{"Origin", "null"}}));
    EXPECT_EQ(fromNull.status, 401);
    EXPECT_EQ(fromNull.body, "{\"detail\":\"Invalid or missing X-Quorvel-Token.\"}");
    auto fromTool = roundTrip(port, httpRequest("POST", "/jobs/x/cancel", port, {{"Origin", kDesignToolOrigin}}));
    EXPECT_EQ(fromTool.status, 200);
    EXPECT_EQ(fromTool.headers["Access-Control-Allow-Origin"], kDesignToolOrigin);
    server.setAllowFigmaLoopback(false);
    EXPECT_EQ(roundTrip(port, httpRequest("POST", "/jobs/x/cancel", port, {{"Origin", kDesignToolOrigin}})).status, 401);
}

// The file is mode 600 inside a 700 folder. jq checks the loopback host, this process's id, the
// bound port, a token of 32 lower-case hex digits and the matching URL. stop removes the file.
TEST_F(BridgeServerTest, DiscoveryFileIsPrivateAndNamesTheServer) {
    LocalBridgeServer server(configWith(file));
    const std::uint16_t port = server.start(0);
    const std::string quoted = "'" + file.string() + "'";
    EXPECT_EQ(test::shellOutput("stat -c %a " + quoted), "600\n");
    EXPECT_EQ(test::shellOutput("stat -c %a '" + file.parent_path().string() + "'"), "700\n");
    const std::string check = "jq -e '.host == \"127.0.0.1\" and .pid == " + std::to_string(::getpid()) +
                              " and .port == " + std::to_string(port) +
                              " and (.token | test(\"^[0-9a-f]{32}$\")) and .url == \"http://127.0.0.1:" +
                              std::to_string(port) + "\" and .version == \"1.0.0\"' " + quoted;
    EXPECT_EQ(test::shellOutput(check), "true\n");
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file)->token, server.bridgeToken());
    server.stop();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BridgeServerTest, AnOpenFolderIsNarrowedAndAForeignOneRefused) {
    // The folder exists beforehand and is open to everyone, so start meets a folder that is too
    // open rather than a missing one.
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::all);
    LocalBridgeServer server(configWith(file));
    server.start(0);
    EXPECT_EQ(test::shellOutput("stat -c %a '" + file.parent_path().string() + "'"), "700\n");
    server.stop();

    const auto linked = scratch.path() / "linked" / "bridge.json";
    // linked's parent is a symbolic link to the real folder; the path leads to an acceptable place
    // and is still refused.
    std::filesystem::create_directory_symlink(file.parent_path(), linked.parent_path());
    LocalBridgeServer refused(configWith(linked));
    EXPECT_THROW(refused.start(0), std::system_error);
    EXPECT_TRUE(refused.port());  // the listener keeps serving without its file
}

// Stop removes the file only when it describes the stopping server. first's stop leaves second's
// file, a server that never started removes nothing, and second's stop removes it.
TEST_F(BridgeServerTest, TheFirstOfTwoServersToStopLeavesTheOthersFile) {
    LocalBridgeServer first(configWith(file));
    LocalBridgeServer second(configWith(file));
    first.start(0);
    const std::uint16_t secondPort = second.start(0);
    first.stop();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file)->port, secondPort);
    LocalBridgeServer neverStarted(configWith(file));
    neverStarted.stop();
    EXPECT_TRUE(std::filesystem::exists(file));
    second.stop();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A port already held by another socket makes the server bind elsewhere, and a second start while
// it runs returns the same port instead of binding again. baseURL is empty before start and after
// stop.
TEST_F(BridgeServerTest, StartFallsBackFromATakenPortAndRestartsWithItsToken) {
    const int holder = BridgeSockets::listenOnLoopback(0);
    const std::uint16_t taken = BridgeSockets::localPort(holder);
    LocalBridgeServer server(configWith(file));
    EXPECT_FALSE(server.baseURL());
    const std::uint16_t port = server.start(taken);
    EXPECT_NE(port, taken);
    EXPECT_EQ(server.start(taken), port);
    EXPECT_EQ(server.baseURL(), "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file)->port, port);
    server.stop();
    EXPECT_FALSE(server.baseURL());
    // After a restart, the rewritten file carries the token the server now checks, and the new
    // port answers.
    const std::uint16_t again = server.start(0);
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file)->token, server.bridgeToken());
    EXPECT_EQ(roundTrip(again, httpRequest("GET", "/health", again)).status, 200);
    ::close(holder);
}

// An empty token turns the check off, so a cancel request without a token is served. With no file
// configured the scratch folder stays empty; with one, the empty token is still published.
TEST_F(BridgeServerTest, ATokenlessServerChecksNothingAndAFilelessOneWritesNothing) {
    LocalBridgeServerConfig config = configWith(std::nullopt);
    config.token = "";
    LocalBridgeServer server(std::move(config));
    const std::uint16_t port = server.start(0);
    EXPECT_EQ(server.bridgeToken(), "");
    EXPECT_EQ(roundTrip(port, httpRequest("POST", "/jobs/x/cancel", port)).status, 200);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

    LocalBridgeServerConfig published = configWith(file);
    published.token = "";
    LocalBridgeServer open(std::move(published));
    open.start(0);
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file)->token, "");
}

// Each case is refused from its headers alone, before any body arrives. Chunked framing gets 411,
// a negative length 400, and 268435457, one byte over 256 MiB, gets 413.
TEST_F(BridgeServerTest, RefusesBodiesItWillNotReadWithTheirReasonPhrases) {
    LocalBridgeServer server(configWith(std::nullopt));
    const std::uint16_t port = server.start(0);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const struct {
        std::string headers;
        std::string statusLine;
    } cases[] = {
        {"Transfer-Encoding: chunked\r\n", "HTTP/1.1 411 Length Required"},
        {"Content-Length: -1\r\n", "HTTP/1.1 400 Bad Request"},
        {"Content-Length: 268435457\r\n", "HTTP/1.1 413 Payload Too Large"},
        // Two framings of one body, or two hosts for one request: which one wins is the
        // smuggler's question, so neither does.
        {"Content-Length: 2\r\nContent-Length: 0\r\n", "HTTP/1.1 400 Bad Request"},
        {"content-length: 0\r\nContent-Length: 0\r\n", "HTTP/1.1 400 Bad Request"},
        {host, "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) {
        // Every request already carries one Host, so the last case sends two.
        auto answer = roundTrip(port, "POST /jobs/x/cancel HTTP/1.1\r\n" + host + c.headers + "\r\n");
        EXPECT_EQ(answer.statusLine, c.statusLine) << c.headers;
        EXPECT_TRUE(nlohmann::json::parse(answer.body).contains("detail"));
    }
    // A first line that is not a request line is refused with a fixed detail.
    auto malformed = roundTrip(port, "GARBAGE\r\n\r\n");
    EXPECT_EQ(malformed.body, "{\"detail\":\"Malformed HTTP request line.\"}");
}

// Bodies that once took the whole bridge down (values nested so deep that copying them overflowed
// the stack) or were answered with an empty 500 (bytes that are not UTF-8) get a 400 that says why,
// and the bridge goes on serving.
TEST_F(BridgeServerTest, HostileJSONBodiesAreRefusedWithTheirReasonAndTheBridgeStays) {
    LocalBridgeServer server(configWith(std::nullopt));
    const std::uint16_t port = server.start(0);
    // deep(n) nests n empty arrays; 150000 levels is far past the limit of 100 named in the
    // detail. The UTF-8 position counts from 1: the first invalid byte follows 18 bytes of text,
    // so it is byte 19.
    const auto deep = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        const char* path;
        std::string body;
        std::string detail;
    };
    const Case cases[] = {
        {"/svg/apply", "{\"svg_text\":\"<svg/>\",\"revert_retype_indices\":" + deep(150'000) + "}",
         "Request body refused: JSON nests deeper than 100 levels."},
        {"/convert/region", "{\"job_id\":\"x\",\"bbox\":{\"x\":" + deep(150'000) + "}}",
         "Request body refused: JSON nests deeper than 100 levels."},
        {"/svg/apply", "{\"svg_text\":\"<svg>\xff\xfe</svg>\"}",
         "Request body refused: JSON text is not valid UTF-8 (at byte 19)."},
    };
    for (const Case& c : cases) {
        const auto answer = roundTrip(
            port, httpRequest("POST", c.path, port, {{"X-Quorvel-Token", server.bridgeToken()}}, c.body));
        EXPECT_EQ(answer.status, 400) << c.path;
        EXPECT_EQ(answer.body, nlohmann::json({{"detail", c.detail}}).dump()) << c.path;
    }
    // Health still answering shows the server survived the hostile bodies.
    EXPECT_EQ(roundTrip(port, httpRequest("GET", "/health", port)).status, 200);
}

// Under Expect: 100-continue, the interim response arrives before the client has sent any body
// byte, and the final 200 follows once the two bytes arrive.
TEST_F(BridgeServerTest, ContinueIsSentBeforeTheBodyIsRead) {
    LocalBridgeServer server(configWith(std::nullopt));
    const std::uint16_t port = server.start(0);
    test::ClientSocket client(port);
    client.send("POST /jobs/x/cancel HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Quorvel-Token: " +
                server.bridgeToken() + "\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
    EXPECT_EQ(client.readUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send("{}");
    EXPECT_NE(client.readToEnd().find("HTTP/1.1 200 OK"), std::string::npos);
}

// There are three silences: headers that never end, a body that stops after 1 of its 100 bytes,
// and that same stalled body sent in two pieces under a 20 s header deadline. The third shows the
// body stall deadline, not the header one, closes it. Each connection must end with no answer
// after at least 250 ms, which leaves slack under 300 ms, and within 8 s.
TEST_F(BridgeServerTest, SilentPeersAreClosedByTheirDeadlines) {
    const std::string partialHeaders = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:";
    struct Case {
        std::chrono::milliseconds headerDeadline;
        bool stalledBody;
        // The headers end in a later receive than the first, which set the header deadline.
        bool headersInTwoPieces;
    };
    for (const Case& silent : {Case{300ms, false, false}, Case{300ms, true, false}, Case{20s, true, true}}) {
        SCOPED_TRACE(std::to_string(silent.headerDeadline.count()) + " ms for the headers");
        BridgeLimits limits;
        limits.headerDeadline = silent.headerDeadline;
        limits.bodyStallDeadline = 300ms;
        limits.requestDeadline = 20s;
        LocalBridgeServer server(configWith(std::nullopt, limits));
        const std::uint16_t port = server.start(0);
        const std::string opening =
            silent.stalledBody ? httpRequest("POST", "/jobs/x/cancel", port,
                                             {{"Content-Length", "100"}, {"X-Quorvel-Token", server.bridgeToken()}}) +
                                     "{"
                               : partialHeaders;
        test::ClientSocket client(port, 10s);
        const auto start = std::chrono::steady_clock::now();
        if (silent.headersInTwoPieces) {
            client.send(opening.substr(0, 10));
            std::this_thread::sleep_for(50ms);
            client.send(opening.substr(10));
        } else {
            client.send(opening);
        }
        // Closed silently: readToEnd gets no status line at all.
        EXPECT_EQ(client.readToEnd(), "");
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, 250ms);
        EXPECT_LT(waited, 8s);
    }
}

// A body trickled a byte at a time never stalls, yet its request still ends at its total deadline.
TEST_F(BridgeServerTest, ATrickledBodyIsClosedAtTheRequestsTotalDeadline) {
    BridgeLimits limits;
    limits.bodyStallDeadline = 20s;
    limits.requestDeadline = 600ms;
    LocalBridgeServer server(configWith(std::nullopt, limits));
    const std::uint16_t port = server.start(0);
    test::ClientSocket client(port, 10s);
    const auto start = std::chrono::steady_clock::now();
    client.send(httpRequest("POST", "/jobs/x/cancel", port,
                            {{"Content-Length", "1000"}, {"X-Quorvel-Token", server.bridgeToken()}}));
    bool closed = false;
    // Each byte arrives within 100 ms, far inside the 20 s stall deadline, so only the 600 ms
    // total deadline can end the request. The 100 rounds give up after about 10 s.
    for (int i = 0; i < 100 && !closed; ++i) {
        client.send("{");
        closed = !client.staysOpenFor(100ms);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(client.readToEnd(), "");
    // 500 ms leaves slack under the 600 ms deadline.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
}

// Probes are answered by the reader loops themselves, so they need no worker at all; the Host
// check and the CORS rule hold there as everywhere.
TEST_F(BridgeServerTest, HealthIsAnsweredWithEveryWorkerLaneEmpty) {
    BridgeLimits limits;
    limits.probeWorkers = 0;
    limits.lightWorkers = 0;
    limits.heavyWorkers = 0;
    LocalBridgeServer server(configWith(std::nullopt, limits));
    const std::uint16_t port = server.start(0);
    const std::string self = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::map<std::string, std::string> headers;
        int status;
        std::string allowedOrigin;  // empty: no Access-Control-Allow-Origin
    };
    const Case cases[] = {
        {{}, 200, ""},
        {{{"Origin", "http://localhost:5173"}}, 200, "http://localhost:5173"},
        {{{"Origin", "http://localhost.evil.example"}}, 200, ""},
        {{{"Host", "evil.example"}}, 400, ""},
    };
    // The lookalike origin still gets 200 but no allow-origin header. A foreign Host gets 400,
    // with a detail naming the address the server is bound to.
    for (const Case& probe : cases) {
        SCOPED_TRACE(testing::PrintToString(probe.headers));
        auto answer = roundTrip(port, httpRequest("GET", "/health", port, probe.headers));
        EXPECT_EQ(answer.status, probe.status);
        EXPECT_EQ(answer.headers["Access-Control-Allow-Origin"], probe.allowedOrigin);
        if (probe.status == 200)
            EXPECT_EQ(nlohmann::json::parse(answer.body)["status"], "ok");
        else
            EXPECT_EQ(answer.body, "{\"detail\":\"Host header must name this bridge: " + self + ".\"}");
    }
}

// At the limit, a request still arriving gives way to a new client (the one of its reader loop
// that has been arriving longest); requests already whole are never dropped, so once all slots
// hold those, new clients wait.
TEST_F(BridgeServerTest, AtTheLimitAnIdleClientGivesWayButAWholeRequestDoesNot) {
    // Two slots and one reader loop: whole1 is a complete conversion that can never be served
    // because the heavy lane has no workers, and idle has sent only part of a request line. The
    // health round trip is a third client, so idle is closed to make room while whole1 keeps its
    // slot.
    BridgeLimits limits;
    limits.maxConnections = 2;
    limits.readerLoops = 1;
    limits.heavyWorkers = 0;  // whole conversion requests wait in their lane for ever
    LocalBridgeServer server(configWith(std::nullopt, limits));
    const std::uint16_t port = server.start(0);
    const std::string queuedConversion =
        httpRequest("POST", "/bridge/convert", port, {{"X-Quorvel-Token", server.bridgeToken()}}, "{}");

    test::ClientSocket whole1(port);
    whole1.send(queuedConversion);
    test::ClientSocket idle(port);
    idle.send("GET");
    std::this_thread::sleep_for(100ms);  // both are taken in
    EXPECT_NE(roundTrip(port, httpRequest("GET", "/health", port)).statusLine.find("200 OK"), std::string::npos);
    EXPECT_EQ(idle.readToEnd(), "") << "the idle client was closed to make room";
    EXPECT_TRUE(whole1.staysOpenFor(50ms)) << "the whole request keeps its place";

    // Both slots now hold whole requests, so the next client is neither served nor refused; it
    // waits with its connection open.
    test::ClientSocket whole2(port);
    whole2.send(queuedConversion);
    std::this_thread::sleep_for(100ms);
    test::ClientSocket waiting(port);
    waiting.send(httpRequest("GET", "/health", port));
    EXPECT_TRUE(waiting.staysOpenFor(300ms));
}

// Hundreds of clients that connect and say nothing, more than there are slots: a health probe is
// still answered at once, as each new client takes the place of the longest silent one.
TEST_F(BridgeServerTest, MoreSilentClientsThanSlotsDoNotLockOutAProbe) {
    // Forty clients against 16 slots, each sending only a request line and then falling silent.
    BridgeLimits limits;
    limits.maxConnections = 16;
    LocalBridgeServer server(configWith(std::nullopt, limits));
    const std::uint16_t port = server.start(0);
    std::vector<std::unique_ptr<test::ClientSocket>> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<test::ClientSocket>(port));
        silent.back()->send("POST /bridge/convert HTTP/1.1\r\n");
    }
    std::this_thread::sleep_for(100ms);
    test::ClientSocket probe(port, 5s);
    probe.send(httpRequest("GET", "/health", port));
    EXPECT_NE(probe.readToEnd().find("HTTP/1.1 200 OK"), std::string::npos);
}

// Host and token are checked as soon as the headers are in: a request that will be refused has no
// byte of its body read, and bodies that are read share one budget.
TEST_F(BridgeServerTest, RefusedRequestsAreAnsweredBeforeTheirBodyAndBodiesShareOneBudget) {
    BridgeLimits limits;
    limits.bodyBytesInFlight = 1000;
    LocalBridgeServer server(configWith(std::nullopt, limits));
    const std::uint16_t port = server.start(0);
    // head builds only the request head with its Content-Length; the body itself is never sent.
    const auto head = [&](std::map<std::string, std::string> headers, std::size_t length) {
        headers["Content-Length"] = std::to_string(length);
        return httpRequest("POST", "/bridge/convert", port, headers);
    };
    const std::string token = server.bridgeToken();
    struct Refused {
        std::map<std::string, std::string> headers;
        int status;
    };
    for (const Refused& c : {Refused{{}, 401}, Refused{{{"X-Quorvel-Token", "wrong"}}, 401},
                             Refused{{{"X-Quorvel-Token", token}, {"Host", "evil.example"}}, 400}}) {
        test::ClientSocket client(port, 5s);
        // 200 MiB far exceeds the 1000-byte budget, yet the refusal comes from the head alone, so
        // no body is needed.
        client.send(head(c.headers, 200u << 20));  // the body never comes
        EXPECT_EQ(test::parseAnswer(client.readToEnd()).status, c.status) << testing::PrintToString(c.headers);
    }

    test::ClientSocket first(port);
    first.send(head({{"X-Quorvel-Token", token}}, 800));  // holds 800 of the 1000 bytes while it waits
    EXPECT_TRUE(first.staysOpenFor(100ms)) << "an admitted body is waited for";
    test::ClientSocket second(port, 5s);
    second.send(head({{"X-Quorvel-Token", token}}, 300));
    // Another 300 bytes would bring the total in flight to 1100 of the 1000 allowed, so the
    // request is refused at once with 503 instead of being made to wait.
    const auto refused = test::parseAnswer(second.readToEnd());
    EXPECT_EQ(refused.statusLine, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(refused.body, "{\"detail\":\"The bridge is receiving too much at once; send the request again shortly.\"}");

    first.close();
    std::this_thread::sleep_for(100ms);  // its reader lets go of the share
    // Once first's share is freed, a 302-byte body (300 spaces and {}) fits in the budget again.
    const auto fits = roundTrip(port, httpRequest("POST", "/jobs/x/cancel", port, {{"X-Quorvel-Token", token}},
                                                  std::string(300, ' ') + "{}"));
    EXPECT_EQ(fits.status, 200);
}

}  // namespace
}  // namespace qv
