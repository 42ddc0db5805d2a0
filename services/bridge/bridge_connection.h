#pragma once
// One accepted TCP connection and the POSIX socket calls the bridge makes on it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace qv {

// Counts open connections against their limit; a slot freed at the limit wakes the poll loop.
class ConnectionSlots {
  public:
    ConnectionSlots(std::size_t limit, std::function<void()> onRelease)
        : limit_(limit), onRelease_(std::move(onRelease)) {}

    bool full() const { return open_.load() >= limit_; }
    std::size_t open() const { return open_.load(); }
    // Takes a slot when one is free; several reader loops accept at once.
    bool tryTake() {
        std::size_t open = open_.load();
        while (open < limit_) {
            if (open_.compare_exchange_weak(open, open + 1))
                return true;
        }
        return false;
    }
    // A slot for a client that takes the place of one about to be released.
    void takeBeyondLimit() { open_.fetch_add(1); }
    // Wakes every poll loop, as a freed slot does: a loop that heard of a new client but has no
    // connection of its own to give way asks the others to look.
    void wakeLoops() { onRelease_(); }
    // Only a release from a full count wakes: otherwise the poll loop is listening already.
    void release() {
        if (open_.fetch_sub(1) == limit_)
            onRelease_();
    }

  private:
    std::size_t limit_;
    std::function<void()> onRelease_;
    std::atomic<std::size_t> open_{0};
};

// Owns the socket and the slot taken for it: closing happens when the last holder lets go,
// whichever thread that is.
class BridgeConnection {
  public:
    BridgeConnection(int fd, std::shared_ptr<ConnectionSlots> slots);
    BridgeConnection(const BridgeConnection&) = delete;
    BridgeConnection& operator=(const BridgeConnection&) = delete;
    ~BridgeConnection();

    int fd() const { return fd_; }
    // Blocking send of every byte, bounded by the socket's send timeout. After one failure the
    // peer counts as gone and every later send fails at once, so a vanished client costs one
    // timeout, not one per event.
    bool send(std::string_view bytes);
    // Sends the connection's last bytes and ends its output, so that the answer and the close
    // can leave in one segment and the client wakes once.
    bool sendLast(std::string_view bytes);
    // The same without waiting, for a thread that must never wait on one peer: returns the bytes
    // still to send through sendLast (none once all are sent, or when the peer is gone).
    std::string_view sendLastWithoutWaiting(std::string_view bytes);

  private:
    // Sends until done, the socket would block (only with MSG_DONTWAIT) or the peer is gone;
    // returns what is left.
    std::string_view sendSome(std::string_view bytes, int flags);
    void endOutput();

    int fd_;
    std::shared_ptr<ConnectionSlots> slots_;
    bool failed_ = false;
};

namespace BridgeSockets {

// A listening TCP socket on 127.0.0.1 (SO_REUSEADDR, so a restart need not wait out TIME_WAIT;
// never SO_REUSEPORT, which would let another process share the port). Port 0: the system picks.
// Non-blocking, for reader loops that share it.
// Throws std::system_error.
int listenOnLoopback(std::uint16_t port);
std::uint16_t localPort(int fd);
void setSendTimeout(int fd, std::chrono::milliseconds timeout);
// Wakes a poll loop from any thread through an eventfd.
void signalEvent(int eventFd);
void drainEvent(int eventFd);

}  // namespace BridgeSockets
}  // namespace qv
