/*
 * Wraps tool answers into results: JSON text in the shared layout, or a message flagged as an
 * error.
 */
#include "cli/mcp/tool_results.h"

#include "base/json/pretty_json.h"

namespace qv::MCPTools {

ToolCallResult jsonResult(const nlohmann::json& dictionary) {
    return {PrettyJSON::write(dictionary, kToolJSONLayout), false};
}

ToolCallResult errorResult(const std::string& message) {
    return {message, true};
}

}  // namespace qv::MCPTools
