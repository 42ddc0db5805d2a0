#include "services/bridge/http_message.h"

#include <cmath>
#include <string_view>

#include "base/json/bounded_json.h"

namespace qv {
namespace {

// nlohmann writes a NaN or an infinity as null without a word; find one before writing.
void requireFiniteNumbers(const nlohmann::json& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw HTTPBridgeError(500, std::string("Unable to encode the number ") +
                                       (std::isnan(value.get<double>()) ? "nan" : "inf") +
                                       " directly in JSON.");
    }
    if (value.is_structured()) {
        for (const auto& member : value) requireFiniteNumbers(member);
    }
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

std::optional<std::string> ParsedHTTPRequest::header(const std::string& lowerCaseName) const {
    const auto found = headers.find(lowerCaseName);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

nlohmann::json ParsedHTTPRequest::jsonObject() const {
    nlohmann::json parsed;
    try {
        parsed = BoundedJSON::parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    } catch (const BoundedJSON::ParseError& error) {
        // Text that is not JSON at all is the parser's own failure; text the bridge refuses to
        // read (not UTF-8, nested beyond the limit) is the client's.
        if (error.kind == BoundedJSON::ParseError::Kind::syntax)
            throw std::runtime_error(error.what());
        throw HTTPBridgeError(400, "Request body refused: " + std::string(error.what()));
    }
    if (!parsed.is_object())
        throw HTTPBridgeError(400, "Expected JSON object payload.");
    return parsed;
}

std::string compactJSON(const nlohmann::json& value) {
    requireFiniteNumbers(value);
    return value.dump();
}

HTTPUnaryResponse HTTPUnaryResponse::json(const nlohmann::json& value, int status) {
    return {status, "application/json", bytesOf(compactJSON(value)), {}};
}

std::string_view reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 503: return "Service Unavailable";
        default: return "Internal Server Error";
    }
}

std::string errorBody(const std::string& detail) {
    // A detail that quotes a client's bytes need not be UTF-8; those bytes are shown as U+FFFD
    // rather than the answer losing its reason.
    return nlohmann::json{{"detail", detail}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HTTPBridgeError asBridgeError(const std::exception& error) {
    if (const auto* bridgeError = dynamic_cast<const HTTPBridgeError*>(&error))
        return *bridgeError;
    return HTTPBridgeError(500, error.what());
}

std::string responseHead(int status, const std::string& contentType, HTTPHeaders headers,
                         std::optional<std::size_t> contentLength) {
    if (contentLength)
        headers["Content-Length"] = std::to_string(*contentLength);
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status)) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

}  // namespace qv
