#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// What every tool answers: exactly one text item, and whether it reports a failure. No
// structured content, no metadata.
struct ToolCallResult {
    std::string text;
    bool isError = false;

    bool operator==(const ToolCallResult&) const = default;
};

// The MCP call result: {"content": [{"type": "text", "text": ...}], "isError": ...}.
void to_json(nlohmann::json& json, const ToolCallResult& result);

}  // namespace qv
