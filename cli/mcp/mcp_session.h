#pragma once
// The MCP conversation over one pair of descriptors: the initialize handshake with version
// negotiation, ping, tools/list and tools/call, until the client closes its end. Malformed
// input is answered with its JSON-RPC error and the session reads on; nothing the client sends
// ends it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/mcp/tool_result.h"

namespace qv {

struct MCPServerIdentity {
    std::string name;
    std::string version;
    std::string instructions;
};

// Protocol revisions this server speaks, newest first.
const std::vector<std::string>& supportedMCPProtocolVersions();

class MCPSession {
  public:
    // Must not throw: every failure of a tool is a result.
    using CallTool = std::function<ToolCallResult(const std::string& name, const nlohmann::json& arguments)>;

    // A line longer than this is refused unread; requests of this server are small, and the
    // largest argument an agent sends (SVG markup) stays far below it.
    static constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;
    // Conversions are heavy; a few side by side keep quick calls answering without letting
    // one client put the whole machine to work.
    static constexpr std::size_t kCallThreads = 4;
    static constexpr std::size_t kMaxQueuedCalls = 64;

    MCPSession(MCPServerIdentity identity, nlohmann::json toolDefinitions, CallTool callTool);

    // Serves until the end of input, then waits for the calls still running and returns.
    void serve(int inputFd, int outputFd);

    // The answer to everything but tools/call, made at once; none for a notification or a
    // response. Exposed for tests of the protocol without descriptors.
    struct Routed {
        std::optional<nlohmann::json> answer;
        // Set for a well-formed tools/call: its id, tool name and arguments (an object).
        struct ToolCall {
            nlohmann::json id;
            std::string name;
            nlohmann::json arguments;
        };
        std::optional<ToolCall> toolCall;
    };
    Routed route(std::string_view line) const;

    static nlohmann::json answerToolCall(const Routed::ToolCall& call, const CallTool& callTool);

  private:
    nlohmann::json initializeResult(const nlohmann::json& params) const;

    MCPServerIdentity identity_;
    nlohmann::json toolsListResult_;
    CallTool callTool_;
};

}  // namespace qv
