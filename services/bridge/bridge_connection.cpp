/*
 * Gives BridgeConnection its send paths and adds helper calls for the listening socket, the send
 * timeout and eventfd wake-ups. Each send loops over partial writes and retries on EINTR. A
 * failure sets failed_, which stays set, so every later send returns at once. The destructor shuts
 * the socket down and closes it, then gives its slot back to the shared ConnectionSlots.
 */
#include "services/bridge/bridge_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv {

BridgeConnection::BridgeConnection(int fd, std::shared_ptr<ConnectionSlots> slots)
    : fd_(fd), slots_(std::move(slots)) {}

// The slot is released after close, so a poll loop that release wakes already finds the descriptor
// gone when it accepts a replacement.
BridgeConnection::~BridgeConnection() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    slots_->release();
}

bool BridgeConnection::send(std::string_view bytes) {
    sendSome(bytes, 0);
    return !failed_;
}

bool BridgeConnection::sendLast(std::string_view bytes) {
    // More data is announced, so the bytes wait for the end of output and leave with it.
    sendSome(bytes, MSG_MORE);
    endOutput();
    return !failed_;
}

std::string_view BridgeConnection::sendLastWithoutWaiting(std::string_view bytes) {
    // If the socket would block, the unsent rest comes back and output stays open for a later
    // sendLast. A failed peer yields an empty rest, so output is ended anyway.
    const std::string_view rest = sendSome(bytes, MSG_MORE | MSG_DONTWAIT);
    if (!rest.empty())
        return rest;
    endOutput();
    return {};
}

// MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. Without
// MSG_DONTWAIT, a send-timeout EAGAIN falls through to the failure branch. A return of 0 also
// counts as failure, so the loop cannot spin.
std::string_view BridgeConnection::sendSome(std::string_view bytes, int flags) {
    while (!failed_ && !bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | flags);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK))
            return bytes;
        if (sent <= 0)
            failed_ = true;
        else
            bytes.remove_prefix(std::size_t(sent));
    }
    return failed_ ? std::string_view() : bytes;
}

void BridgeConnection::endOutput() {
    ::shutdown(fd_, SHUT_WR);
}

namespace BridgeSockets {
namespace {

// Room for bursts of clients while the poll loop is busy handing requests to workers.
constexpr int kListenBacklog = 512;

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

int listenOnLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("Could not create the bridge socket");
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, kListenBacklog) != 0) {
        // errno is saved before close(), which may overwrite it.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(),
                                "Could not listen on 127.0.0.1:" + std::to_string(port));
    }
    return fd;
}

// Reports the port the system picked when the socket was bound to port 0.
std::uint16_t localPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        fail("Could not read the bridge's port");
    return ntohs(address.sin_port);
}

void setSendTimeout(int fd, std::chrono::milliseconds timeout) {
    timeval value{};
    // 2500 ms becomes 2 s and 500000 µs. The setsockopt result is not checked.
    value.tv_sec = time_t(timeout.count() / 1000);
    value.tv_usec = suseconds_t(timeout.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

// Each write adds 1 to the eventfd's 8-byte counter, making it readable for the poll loop.
void signalEvent(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}

// One 8-byte read consumes what signalEvent wrote. The result is ignored, as in signalEvent.
void drainEvent(int eventFd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(eventFd, &count, sizeof count);
}

}  // namespace BridgeSockets
}  // namespace qv
