/*
 * Turns one line into a request, a notification, a client response or a ready error answer,
 * checking its shape in a fixed order, and builds the result and error envelopes that every answer
 * uses.
 */
#include "cli/mcp/json_rpc.h"

#include "base/json/bounded_json.h"

namespace qv::JSONRPC {
namespace {

bool isValidID(const nlohmann::json& id) {
    return id.is_string() || id.is_number();
}

}  // namespace

Message read(std::string_view line) {
    nlohmann::json message;
    try {
        message = BoundedJSON::parse(line);
    } catch (const BoundedJSON::ParseError& failure) {
        // A syntax error gets the bare message; any other kind of parse failure adds its reason.
        return Rejection{error(nullptr, kParseError,
                               failure.kind == BoundedJSON::ParseError::Kind::syntax
                                   ? std::string("Parse error")
                                   : "Parse error: " + std::string(failure.what()))};
    }
    if (!message.is_object())
        return Rejection{error(nullptr, kInvalidRequest, "Invalid Request: expected one JSON-RPC object")};

    const auto id = message.find("id");
    const bool hasID = id != message.end();
    // The id is checked before the version, so an answer echoes only an id that is a string or a
    // number; a null, object or array id is answered with id null.
    if (hasID && !isValidID(*id))
        return Rejection{error(nullptr, kInvalidRequest, "Invalid Request: id must be a string or a number")};
    const nlohmann::json answerID = hasID ? *id : nlohmann::json(nullptr);

    const auto version = message.find("jsonrpc");
    if (version == message.end() || *version != "2.0")
        return Rejection{error(answerID, kInvalidRequest, "Invalid Request: jsonrpc must be \"2.0\"")};
    const auto method = message.find("method");
    // No method, an id and a result or error mark a client's answer to a request, which is dropped
    // without reply.
    if (method == message.end() && hasID && (message.contains("result") || message.contains("error")))
        return Response{};
    if (method == message.end() || !method->is_string())
        return Rejection{error(answerID, kInvalidRequest, "Invalid Request: method must be a string")};

    // Without an id nothing is answered, so even an unknown method becomes a Notification.
    if (!hasID)
        return Notification{method->get<std::string>()};
    const auto params = message.find("params");
    return Request{*id, method->get<std::string>(), params == message.end() ? nlohmann::json(nullptr) : *params};
}

nlohmann::json result(const nlohmann::json& id, nlohmann::json value) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(value)}};
}

nlohmann::json error(const nlohmann::json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace qv::JSONRPC
