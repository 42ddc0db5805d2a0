#pragma once
// Plain HTTP to a bridge on this machine. Every request goes straight to the address given (never
// through a proxy named by the environment), follows no redirect and speaks nothing but http, so
// the headers it carries (the bridge token) reach that address alone.

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace qv::LoopbackHTTP {

// No connection, a time-out, an oversized answer: the transport's own description.
class TransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Request {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent with POST
    std::chrono::milliseconds timeout{0};
    std::size_t maxResponseBytes = 0;  // a longer answer is a TransportError
    std::stop_token stop;              // a triggered token ends the transfer with NativeRunCancelled
};

struct Response {
    long status = 0;
    std::string body;
};

// Throws TransportError, or NativeRunCancelled when `stop` asked for it.
Response send(const Request& request);

}  // namespace qv::LoopbackHTTP
