#pragma once
// JSON-RPC 2.0 framing as the MCP server needs it: one message a line, requests told apart
// from notifications, and the standard error answers.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace qv::JSONRPC {

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;

// A message that asks for an answer.
struct Request {
    nlohmann::json id;  // a string or a number
    std::string method;
    nlohmann::json params;  // an object, or null when the request carried none
};

// A message that gets no answer, whatever it says.
struct Notification {
    std::string method;
};

// A message that is answered with an error at once (id null when none could be read).
struct Rejection {
    nlohmann::json answer;
};

// An answer the client sends to a request of ours; this server sends none, so it is dropped.
struct Response {};

using Message = std::variant<Request, Notification, Response, Rejection>;

// Reads one line: not JSON (or not UTF-8) is a parse error; anything but an object (a batch
// array included), a missing or non-string "method", a "jsonrpc" other than "2.0" and an id
// that is neither a string nor a number are invalid requests.
Message read(std::string_view line);

nlohmann::json result(const nlohmann::json& id, nlohmann::json value);
nlohmann::json error(const nlohmann::json& id, int code, const std::string& message);

}  // namespace qv::JSONRPC
