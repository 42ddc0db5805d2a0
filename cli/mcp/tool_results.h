#pragma once
// The two shapes of a tool's answer: a JSON document (pretty-printed, keys sorted) or a plain
// error message.

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/mcp/tool_result.h"
#include "base/json/pretty_json.h"

namespace qv::MCPTools {

// The layout of every JSON text a tool answers: the batch manifest's (pretty, sorted keys, "/"
// escaped), so that all six tools read alike.
inline constexpr PrettyJSON::WriteOptions kToolJSONLayout{.escapeSlashes = true};

// Throws PrettyJSON::EncodingError for a value JSON cannot carry (a NaN, text that is not
// UTF-8).
ToolCallResult jsonResult(const nlohmann::json& dictionary);
ToolCallResult errorResult(const std::string& message);

// A record (or list of records) as a JSON value to embed in a result; an empty array when it
// cannot be encoded.
template <typename Record>
nlohmann::json encodeToJSONObject(const Record& record) noexcept {
    try {
        return nlohmann::json(record);
    } catch (const std::exception&) {
        return nlohmann::json::array();
    }
}

}  // namespace qv::MCPTools
