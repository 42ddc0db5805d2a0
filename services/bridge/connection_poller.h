#pragma once
// One reader loop: accepts connections up to their limit and reads each request under its
// deadlines, without ever blocking on one peer (at the limit, the oldest request still arriving
// gives way to a new client); whole requests (or the reason one was refused)
// go to a handler that must return at once. Several loops share one listener, so a burst of
// clients on one loop does not queue every other connection behind it.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <unordered_map>
#include <variant>
#include <vector>

#include "services/bridge/bridge_connection.h"
#include "services/bridge/http_request_reader.h"

namespace qv {

struct PollerSettings {
    std::chrono::milliseconds headerDeadline;     // from accept to the blank line after the headers
    std::chrono::milliseconds bodyStallDeadline;  // the longest silence while a body arrives
    std::chrono::milliseconds requestDeadline;    // from accept to the whole request, however it trickles
    std::chrono::milliseconds sendTimeout;        // set on every accepted socket
    HTTPReadLimits readLimits;
    HTTPHeadCheck checkHead;                      // run on each request once its headers are in
};

using ReadOutcome = std::variant<ParsedHTTPRequest, HTTPBridgeError>;
using ReadyHandler = std::function<void(std::shared_ptr<BridgeConnection>, ReadOutcome)>;

class ConnectionPoller {
  public:
    // `listenFd` stays the caller's and must stay open until run() has returned; `slots` counts
    // every connection of every loop until its last holder closes it.
    ConnectionPoller(int listenFd, PollerSettings settings, std::shared_ptr<ConnectionSlots> slots,
                     ReadyHandler onReady);
    ConnectionPoller(const ConnectionPoller&) = delete;
    ConnectionPoller& operator=(const ConnectionPoller&) = delete;
    ~ConnectionPoller();

    // Runs until `stop` is requested (and wake() called); closes connections still being read.
    void run(std::stop_token stop);
    // From any thread: the loop looks again at its stop request, at the free slots and at the
    // listener (clients an exclusive wake-up announced to another loop only).
    void wake();

  private:
    using Clock = std::chrono::steady_clock;
    struct Reading;

    void watchListener(bool watch);
    void acceptPending();
    // At the connection limit a new client takes the place of the one of this loop that has been
    // reading its request longest, so clients that connect and say nothing cannot lock out the rest.
    bool makeRoomForOne();
    // False when the connection is done with the loop (handed on or to be closed).
    bool readFrom(Reading& connection);
    void handOn(Reading& connection, ReadOutcome outcome);
    void closeOverdue(Clock::time_point now);

    int listenFd_;
    int epollFd_;
    int wakeFd_;
    PollerSettings settings_;
    std::shared_ptr<ConnectionSlots> slots_;
    ReadyHandler onReady_;
    bool watchingListener_ = false;
    std::atomic<bool> relookAtListener_{false};
    // Connections whose request is still arriving, by socket.
    std::unordered_map<int, Reading> reading_;
    // No connection's deadline falls before this; the loop looks for overdue ones only after it.
    Clock::time_point earliestDeadline_ = Clock::time_point::max();
    std::vector<char> receiveBuffer_;
};

}  // namespace qv
