#pragma once
// The poll loop: accepts connections up to their limit and reads each request under its
// deadlines, without ever blocking on one peer; whole requests (or the reason one was refused)
// go to a handler that must return at once.

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <variant>
#include <vector>

#include "core/bridge/bridge_connection.h"
#include "core/bridge/http_request_reader.h"

namespace qv {

struct PollerSettings {
    std::chrono::milliseconds headerDeadline;     // from accept to the blank line after the headers
    std::chrono::milliseconds bodyStallDeadline;  // the longest silence while a body arrives
    std::chrono::milliseconds sendTimeout;        // set on every accepted socket
    HTTPReadLimits readLimits;
};

using ReadOutcome = std::variant<ParsedHTTPRequest, HTTPBridgeError>;
using ReadyHandler = std::function<void(std::shared_ptr<BridgeConnection>, ReadOutcome)>;

class ConnectionPoller {
  public:
    // Takes the listening socket; `slots` counts every connection until its last holder closes it.
    ConnectionPoller(int listenFd, PollerSettings settings, std::shared_ptr<ConnectionSlots> slots,
                     ReadyHandler onReady);
    ConnectionPoller(const ConnectionPoller&) = delete;
    ConnectionPoller& operator=(const ConnectionPoller&) = delete;
    ~ConnectionPoller();

    // Runs until `stop` is requested (and wake() called); closes connections still being read.
    void run(std::stop_token stop);
    void wake();

  private:
    struct Reading;
    void acceptPending();
    // False when the connection is done with the loop (handed on or closed).
    bool readFrom(Reading& connection);

    int listenFd_;
    int wakeFd_;
    PollerSettings settings_;
    std::shared_ptr<ConnectionSlots> slots_;
    ReadyHandler onReady_;
    std::vector<std::unique_ptr<Reading>> reading_;
    std::vector<char> receiveBuffer_;
};

}  // namespace qv
