/*
 * Tests MCPSession in two layers. route() turns one input line into an immediate answer, a tool
 * call to run, or nothing. serve() runs that over descriptors, so a slow tool handler does not
 * hold up answers to later lines. answerToolCall wraps a handler's result, or the text of an
 * exception it throws, into a JSON-RPC result. Each session is built from server info, a tool list
 * and a handler taking the tool name and arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/mcp/json_rpc.h"
#include "cli/mcp/mcp_session.h"

namespace qv {
namespace {

using nlohmann::json;

// The handler echoes the name and the arguments' JSON; for example, calling echo with {} yields
// the text "echo:{}".
MCPSession echoSession() {
    return MCPSession({"Quorvel", "0.1.0", "Instructions."}, json::array({{{"name", "echo"}}}),
                      [](const std::string& name, const json& arguments) {
                          return ToolCallResult{name + ":" + arguments.dump(), false};
                      });
}

struct RejectionCase {
    const char* line;
    int code;
    // The id is json so that the expected value can be null, a number or a string.
    json id;
};

TEST(MCPSessionTest, MalformedMessagesGetTheirJSONRPCError) {
    const MCPSession session = echoSession();
    // Bytes that are not valid UTF-8 and a number beyond double range are parse errors. A batch
    // array, a bare string, a missing or non-string method and a wrong jsonrpc version are invalid
    // requests. Ids that are objects, null or booleans are answered with a null id, while numeric
    // and string ids are echoed even when the request is rejected.
    std::vector<RejectionCase> cases{
        {"this is not json", JSONRPC::kParseError, nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":{\"x\":\"\xff\xfe\"}}", JSONRPC::kParseError,
         nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":{\"n\":1e400}}", JSONRPC::kParseError, nullptr},
        {"[1,2]", JSONRPC::kInvalidRequest, nullptr},
        {"[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}]", JSONRPC::kInvalidRequest, nullptr},
        {"\"ping\"", JSONRPC::kInvalidRequest, nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":7}", JSONRPC::kInvalidRequest, 7},
        {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":42}", JSONRPC::kInvalidRequest, 7},
        {"{\"jsonrpc\":\"1.0\",\"id\":\"a\",\"method\":\"ping\"}", JSONRPC::kInvalidRequest, "a"},
        {"{\"jsonrpc\":\"2.0\",\"id\":{\"n\":1},\"method\":\"ping\"}", JSONRPC::kInvalidRequest, nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"ping\"}", JSONRPC::kInvalidRequest, nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":true,\"method\":\"ping\"}", JSONRPC::kInvalidRequest, nullptr},
        {"{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"resources/list\"}", JSONRPC::kMethodNotFound, 3},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\"}", JSONRPC::kInvalidParams, 4},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\",\"params\":{\"arguments\":{}}}",
         JSONRPC::kInvalidParams, 4},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":5}}", JSONRPC::kInvalidParams,
         4},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"echo\",\"arguments\":[1]}}",
         JSONRPC::kInvalidParams, 4},
    };
    // Nested deeper than any request needs: refused while read, never built and copied.
    std::string deepParams;
    for (int i = 0; i < 90'000; ++i) deepParams += "[";
    deepParams += std::string(90'000, ']');
    const std::string deepPing = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":" + deepParams + "}";
    // Only the c_str pointer is stored in cases, so deepPing and deepCall must stay alive until
    // the loop below ends, which they do by sharing its scope.
    cases.push_back({deepPing.c_str(), JSONRPC::kParseError, nullptr});
    const std::string deepCall = "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"echo\","
                                 "\"arguments\":{\"a\":" + std::string(150, '[') + std::string(150, ']') + "}}}";
    // Both depths, 90000 levels in params and 150 inside the tool arguments, give a parse error
    // with a null id, even though deepCall's id 2 is well formed.
    cases.push_back({deepCall.c_str(), JSONRPC::kParseError, nullptr});
    for (const auto& c : cases) {
        const MCPSession::Routed routed = session.route(c.line);
        ASSERT_TRUE(routed.answer) << c.line;
        EXPECT_FALSE(routed.toolCall) << c.line;
        EXPECT_EQ((*routed.answer)["error"]["code"], c.code) << c.line;
        EXPECT_EQ((*routed.answer)["id"], c.id) << c.line;
        EXPECT_EQ((*routed.answer)["jsonrpc"], "2.0") << c.line;
    }
}

TEST(MCPSessionTest, NotificationsAndResponsesAreNeverAnswered) {
    const MCPSession session = echoSession();
    // Without an id, a message is a notification and gets no answer, even when the method is
    // unknown or tools/call lacks params. A message with a result and no method is a response and
    // is also ignored.
    for (const char* line : {"{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}",
                             "{\"jsonrpc\":\"2.0\",\"method\":\"tools/call\"}",
                             "{\"jsonrpc\":\"2.0\",\"method\":\"no/such/method\"}",
                             "{\"jsonrpc\":\"2.0\",\"id\":9,\"result\":{}}"}) {
        const MCPSession::Routed routed = session.route(line);
        EXPECT_FALSE(routed.answer) << line;
        EXPECT_FALSE(routed.toolCall) << line;
    }
}

TEST(MCPSessionTest, InitializeAnswersTheClientsVersionWhenSupportedElseTheNewest) {
    const MCPSession session = echoSession();
    // Sends initialize with the given params, omitting the params member entirely when null, and
    // returns the result member of the answer.
    const auto initialize = [&](const json& params) {
        json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}};
        if (!params.is_null())
            request["params"] = params;
        return (*session.route(request.dump()).answer)["result"];
    };
    const json answer = initialize({{"protocolVersion", "2024-11-05"}, {"capabilities", json::object()}});
    EXPECT_EQ(answer["protocolVersion"], "2024-11-05");
    EXPECT_EQ(answer["serverInfo"], (json{{"name", "Quorvel"}, {"version", "0.1.0"}}));
    EXPECT_EQ(answer["capabilities"], (json{{"tools", {{"listChanged", false}}}}));
    EXPECT_EQ(answer["instructions"], "Instructions.");
    // An unknown client version and a missing params both fall back to "2025-11-25".
    EXPECT_EQ(initialize({{"protocolVersion", "2099-01-01"}})["protocolVersion"], "2025-11-25");
    EXPECT_EQ(initialize(nullptr)["protocolVersion"], "2025-11-25");
}

TEST(MCPSessionTest, PingToolsListAndToolCallsRoute) {
    const MCPSession session = echoSession();
    EXPECT_EQ(*session.route("{\"jsonrpc\":\"2.0\",\"id\":\"p\",\"method\":\"ping\"}").answer,
              (json{{"jsonrpc", "2.0"}, {"id", "p"}, {"result", json::object()}}));
    // The cursor is ignored, and the whole tool list comes back in one answer with no further
    // cursor.
    const auto list =
        session.route("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\",\"params\":{\"cursor\":\"x\"}}");
    EXPECT_EQ((*list.answer)["result"], (json{{"tools", json::array({{{"name", "echo"}}})}}));

    const auto call = session.route("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":\"echo\"}}");
    ASSERT_TRUE(call.toolCall);
    EXPECT_FALSE(call.answer);
    EXPECT_EQ(call.toolCall->name, "echo");
    // Absent arguments arrive as an empty object.
    EXPECT_EQ(call.toolCall->arguments, json::object());
    // A throwing handler becomes a normal result with isError true and the exception text as its
    // content, not a JSON-RPC error.
    EXPECT_EQ(MCPSession::answerToolCall(*call.toolCall,
                                         [](const std::string&, const json&) -> ToolCallResult {
                                             throw std::runtime_error("it broke");
                                         }),
              (json{{"jsonrpc", "2.0"},
                    {"id", 5},
                    {"result", {{"content", {{{"type", "text"}, {"text", "it broke"}}}}, {"isError", true}}}}));
}

// Feeds the lines to a session over pipes and returns every line it wrote, in order; each line is
// also shown to `onAnswer` as soon as it has been read.
std::vector<json> serveLines(MCPSession& session, const std::string& input,
                             const std::function<void(const json&)>& onAnswer = {}) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    // The server thread closes out[1] only after serve returns, so the read loop below ends only
    // when serve has written every answer, including those for pending tool calls.
    std::thread server([&] {
        session.serve(in[0], out[1]);
        ::close(out[1]);
    });
    // The whole input is written before any output is read, which requires the input to fit in the
    // pipe buffer; the short inputs here do.
    EXPECT_EQ(::write(in[1], input.data(), input.size()), ssize_t(input.size()));
    ::close(in[1]);
    std::string written;
    std::vector<json> lines;
    std::size_t start = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        written.append(buffer, std::size_t(n));
        // start persists across reads, so a line split between two reads is parsed once its
        // newline arrives.
        for (std::size_t end; (end = written.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(json::parse(written.substr(start, end - start)));
            if (onAnswer)
                onAnswer(lines.back());
        }
    }
    server.join();
    ::close(in[0]);
    ::close(out[0]);
    EXPECT_EQ(start, written.size()) << "a partial last line";
    return lines;
}

TEST(MCPSessionTest, AQuickCallIsAnsweredWhileASlowOneRunsAndTheEndOfInputWaitsForBoth) {
    // The slow call ends only once the quick call's answer has reached the client, so the order of
    // the two answers is fixed whatever the scheduler does; the bound only ends a failing run.
    std::atomic<bool> quickAnswered{false};
    MCPSession session({"Quorvel", "0.1.0", ""}, json::array(), [&](const std::string& name, const json&) {
        if (name == "slow") {
            for (int i = 0; i < 2000 && !quickAnswered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return ToolCallResult{"slow", false};
        }
        return ToolCallResult{"quick", false};
    });
    const auto lines = serveLines(session,
                                  "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"slow\"}}\n"
                                  "garbage\n"
                                  "   \n"
                                  "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"quick\"}}\n",
                                  [&](const json& answer) {
                                      // value("id", json()) gives null for the parse-error line,
                                      // so only the answer with id 2 sets the flag.
                                      if (answer.value("id", json()) == 2)
                                          quickAnswered = true;
                                  });
    // There are three lines: "garbage" gets a parse error, the blank line gets nothing, and then
    // the quick answer comes before the slow one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(quickAnswered);
    EXPECT_EQ(lines[0]["error"]["code"], JSONRPC::kParseError);
    EXPECT_EQ(lines[1]["id"], 2);
    EXPECT_EQ(lines[1]["result"]["content"][0]["text"], "quick");
    EXPECT_EQ(lines[2]["id"], 1);
    EXPECT_EQ(lines[2]["result"]["content"][0]["text"], "slow");
}

TEST(MCPSessionTest, TextThatIsNotUTF8IsReplacedInTheAnswerNotDropped) {
    MCPSession session({"Quorvel", "0.1.0", ""}, json::array(), [](const std::string&, const json&) {
        return ToolCallResult{"bad \xff byte", true};
    });
    const auto lines =
        serveLines(session, "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"x\"}}\n");
    ASSERT_EQ(lines.size(), 1u);
    // The invalid byte becomes U+FFFD, encoded as EF BF BD, and the surrounding text is kept.
    EXPECT_EQ(lines[0]["result"]["content"][0]["text"], "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace qv
