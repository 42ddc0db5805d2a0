/*
 * Starts the MCP session on the standard descriptors and routes each tools/call to the tool
 * dispatcher, with one vectorizer runtime shared by every call.
 */
#include "cli/mcp/mcp_server.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "cli/mcp/mcp_session.h"
#include "cli/mcp/protocol_output.h"
#include "cli/mcp/tool_catalogue.h"
#include "cli/mcp/tool_dispatch.h"
#include "cli/mcp/vectorizer_runtime.h"

namespace qv::MCPServer {
namespace {

MCPServerIdentity identity() {
    return {"Quorvel", "0.1.0",
            "Local on-device CPU vectorization, fabrication preflight, and cross-platform SwiftUI/React/Vue code "
            "export (100% offline)."};
}

}  // namespace

void serveStandardIO(model::MLXModelPrecision precision, bool noDaemon) {
    int protocolOutput = -1;
    try {
        // This is done first, so anything printed from here on reaches standard error and not the
        // protocol stream; a failure is reported and then rethrown.
        protocolOutput = takeOverStandardOutput();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Quorvel MCP server error: %s\n", error.what());
        throw;
    }
    // A client that goes away mid-answer must not take the server down with a signal.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before the session, it outlives the worker threads that reach it through the
    // reference the lambda captures.
    MCPVectorizerRuntime runtime(precision);
    MCPSession session(identity(), MCPTools::buildToolDefinitions(),
                       [&runtime, noDaemon](const std::string& name, const nlohmann::json& arguments) {
                           return MCPTools::callTool(name, arguments, runtime, noDaemon);
                       });
    session.serve(STDIN_FILENO, protocolOutput);
    ::close(protocolOutput);
}

}  // namespace qv::MCPServer
