#pragma once

#include <string>

#include "cli/mcp/tool_arguments.h"
#include "cli/mcp/tool_result.h"
#include "cli/mcp/vectorizer_runtime.h"

namespace qv::MCPTools {

// Runs the tool of that exact name (letter case counts). An unknown name and every error a tool
// throws come back as error results: no failure of a tool reaches the protocol.
ToolCallResult callTool(const std::string& name, const Arguments& args, MCPVectorizerRuntime& runtime,
                        bool noDaemon) noexcept;

}  // namespace qv::MCPTools
