/*
 * Runs the built server as a child process with its home, hub and runtime folders inside a scratch
 * folder, feeding it the whole input and checking the exit code, standard output and standard
 * error. jsonLines splits the output into newline-terminated JSON documents and flags any
 * unparsable line or unterminated tail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include <nlohmann/json.hpp>

#include "cli/mcp/tests/mcp_process.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;

class MCPCommandTest : public testing::Test {
  protected:
    // Ignoring SIGPIPE keeps the test process alive if the server exits before the writer thread
    // has pushed all its input, as when the command line is rejected; the write then fails
    // instead.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    MCPProcessResult run(const std::vector<std::string>& arguments, const std::string& input) {
        return runMCPServer(arguments, input,
                            {{"HOME", scratch.path().string()},
                             {"HF_HOME", (scratch / "hub").string()},
                             {"XDG_RUNTIME_DIR", scratch.path().string()}},
                            scratch.path());
    }

    ScratchFolder scratch;
};

std::vector<json> jsonLines(const std::string& out) {
    std::vector<json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        // Parsing with exceptions off yields a discarded value for bad text, so one broken line is
        // reported with its first 200 characters instead of aborting the test.
        const json line = json::parse(out.substr(start, end - start), nullptr, false);
        EXPECT_FALSE(line.is_discarded()) << out.substr(start, std::min<std::size_t>(end - start, 200));
        lines.push_back(line);
    }
    EXPECT_EQ(start, out.size()) << "output ends inside a line";
    return lines;
}

TEST_F(MCPCommandTest, AnUnsupportedPrecisionIsARejectedCommandLineBeforeAnythingStarts) {
    const MCPProcessResult result = run({"mcp", "--precision", "fp16"}, "");
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("Unsupported precision 'fp16'; expected 'q8' or 'bf16'."));
}

TEST_F(MCPCommandTest, PrecisionIgnoresCaseAndBlanksAndClosingInputEndsTheServer) {
    for (const char* precision : {"BF16", " q8 "}) {
        const MCPProcessResult result =
            run({"mcp", "--precision", precision, "--no-daemon"},
                "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
        EXPECT_EQ(result.exitCode, 0) << precision << ": " << result.err;
        EXPECT_EQ(result.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n") << precision;
    }
}

TEST_F(MCPCommandTest, MalformedInputIsAnsweredLineByLineAndTheServerReadsOn) {
    std::string input = "garbage that is not json\n";
    // Reserving up front avoids repeated reallocation while the 100 MiB of padding is appended.
    input.reserve((100 << 20) + 1024);
    input += "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":{\"pad\":\"";
    input.append(100 << 20, 'x');
    input += "\"}}\n";
    input += "[1,2]\n";
    input += "{\"jsonrpc\":\"2.0\",\"id\":2}\n";
    input += "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"arguments\":{}}}\n";
    input += "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n";
    input += "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/list\"}\n";
    const MCPProcessResult result = run({"mcp"}, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;

    const std::vector<json> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out.substr(0, 2000);
    // The expected answers, in order, are as follows. The garbage line gets a parse error. The
    // oversized ping and the array each get invalid request with a null id, even though the ping
    // carries id 1. Id 2 lacks a method, and id 3's tools/call has no name, so it gets invalid
    // params. The notification gets no answer, so the sixth line is the tools/list result.
    const std::pair<json, int> errors[] = {{nullptr, -32700}, {nullptr, -32600}, {nullptr, -32600},
                                           {2, -32600},       {3, -32602}};
    for (std::size_t i = 0; i < std::size(errors); ++i) {
        EXPECT_EQ(lines[i]["id"], errors[i].first) << i;
        EXPECT_EQ(lines[i]["error"]["code"], errors[i].second) << i;
    }
    EXPECT_EQ(lines[5]["id"], 4);
    EXPECT_EQ(lines[5]["result"]["tools"].size(), 6u);
}

}  // namespace
