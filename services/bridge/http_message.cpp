#include "services/bridge/http_message.h"

#include <cmath>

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
    nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end());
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
        default: return "Internal Server Error";
    }
}

std::string errorBody(const std::string& detail) {
    try {
        return nlohmann::json{{"detail", detail}}.dump();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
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
