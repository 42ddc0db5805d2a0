#pragma once
// Reads one HTTP/1.1 request from bytes as they arrive, so the poll loop can feed it whatever a
// receive brought and never block on a peer. One reader per connection, one request per reader.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "services/bridge/http_message.h"

namespace qv {

// Looks at a request whose headers are whole, before a byte of its body is taken: throws
// HTTPBridgeError to refuse it, or answers false to leave its body unread (the request then
// completes without one, for an answer that needs none). May set the request's bodyHold.
using HTTPHeadCheck = std::function<bool(ParsedHTTPRequest& head, std::size_t contentLength)>;

struct HTTPReadLimits {
    // The blank line that ends the headers must come within this many buffered bytes.
    std::size_t headerBytes = 65536;
    // A body is held whole in memory; larger ones are refused before a byte of them is read.
    std::int64_t bodyBytes = std::int64_t{256} << 20;
};

class HTTPRequestReader {
  public:
    explicit HTTPRequestReader(HTTPReadLimits limits = {}, HTTPHeadCheck checkHead = {})
        : limits_(limits), checkHead_(std::move(checkHead)) {}

    // Takes the next received bytes; true once the request is whole (later bytes are dropped).
    // Throws HTTPBridgeError for a request the bridge refuses.
    bool feed(const char* data, std::size_t size);
    // The peer closed its side: a request whose headers are whole completes with the body it
    // sent; otherwise throws "Malformed HTTP request headers.".
    void finishInput();

    bool headersComplete() const { return headersDone_; }
    bool complete() const { return complete_; }
    // True exactly once, after headers that asked for "100-continue" and before the body.
    bool takeContinueRequest();

    ParsedHTTPRequest take() { return std::move(request_); }

  private:
    void parseHeaders(std::size_t terminatorAt);
    void appendBody(const char* data, std::size_t size);

    HTTPReadLimits limits_;
    HTTPHeadCheck checkHead_;
    std::string buffer_;
    std::size_t searchedUpTo_ = 0;
    bool headersDone_ = false;
    bool complete_ = false;
    bool continuePending_ = false;
    std::size_t contentLength_ = 0;
    ParsedHTTPRequest request_;
};

// A Content-Length value: decimal digits after an optional sign; anything else, or a value outside
// 64 bits, reads as 0. A negative value is returned as such for the reader to refuse.
std::int64_t parseContentLength(const std::string& value);

}  // namespace qv
