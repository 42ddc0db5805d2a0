#pragma once
// The records that carry one bridge request and its answer between the connection handling and
// the routes, and the bytes of a response head.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

// Header maps are ordered by name in plain byte order, which is the order heads list them in.
using HTTPHeaders = std::map<std::string, std::string>;

struct ParsedHTTPRequest {
    std::string method;  // upper-cased
    std::string path;    // the target without its query string
    HTTPHeaders headers;  // names lower-cased, names and values trimmed; a repeated name keeps its last value
                          // (a repeated Content-Length or Host is refused)
    std::vector<std::uint8_t> body;
    // The body's share of the bridge's budget for bodies in memory, given back with the last copy.
    std::shared_ptr<const void> bodyHold;

    std::optional<std::string> header(const std::string& lowerCaseName) const;
    std::optional<std::string> origin() const { return header("origin"); }
    // The body as a JSON object. A body that is not JSON throws the parser's error (answered 500);
    // one that is not UTF-8, nests beyond BoundedJSON::kMaxDepth or parses to anything but an
    // object throws HTTPBridgeError 400.
    nlohmann::json jsonObject() const;
};

// A failure the bridge answers with its own status and {"detail": ...}; what() is the detail.
class HTTPBridgeError : public std::runtime_error {
  public:
    HTTPBridgeError(int status, const std::string& detail) : std::runtime_error(detail), status(status) {}
    std::string detail() const { return what(); }

    int status;
};

struct HTTPUnaryResponse {
    int status = 200;
    std::string contentType;
    std::vector<std::uint8_t> body;
    HTTPHeaders extraHeaders;

    // Compact JSON of the value; throws as compactJSON does, so the client gets a 500 with the
    // reason instead of a silently altered body.
    static HTTPUnaryResponse json(const nlohmann::json& value, int status = 200);
    // Any record with a to_json, written with the keys its type declares.
    template <typename Payload>
    static HTTPUnaryResponse encodable(const Payload& payload, int status = 200) {
        return json(nlohmann::json(payload), status);
    }
};

// Compact JSON text. A number JSON cannot carry (NaN, infinity) throws HTTPBridgeError 500 and
// text that is not UTF-8 throws the writer's error, instead of a silently altered document.
std::string compactJSON(const nlohmann::json& value);

std::string_view reasonPhrase(int status);

// The answer to a failed request: {"detail": <text>}, bytes of the text that are not UTF-8 replaced.
std::string errorBody(const std::string& detail);
// Status and detail of any error as the bridge answers it: an HTTPBridgeError keeps its own,
// anything else is a 500 with its description.
HTTPBridgeError asBridgeError(const std::exception& error);

// "HTTP/1.1 <status> <reason>", Content-Type, "Connection: close", then the headers sorted by
// name (Content-Length among them when given), then the blank line.
std::string responseHead(int status, const std::string& contentType, HTTPHeaders headers,
                         std::optional<std::size_t> contentLength);

}  // namespace qv
