/*
 * Runs one poll loop that accepts bridge connections while slots are free, reads each request with
 * non-blocking receives, and hands finished requests or refusals to onReady_. The poll set is
 * rebuilt on every turn: entry 0 is the wake-up eventfd, entry 1 the listener, then one entry per
 * Reading in the order of reading_, so entry i+2 belongs to reading_[i]. The poll timeout is the
 * nearest connection deadline. A connection leaves the loop when it is handed on, when a receive
 * fails, or when its deadline passes.
 */
#include "core/bridge/connection_poller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// The most bytes taken from one connection per receive.
constexpr std::size_t kReceiveSize = 65536;
// Sent when the reader reports that the client is waiting for permission to send its body.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

struct ConnectionPoller::Reading {
    std::shared_ptr<BridgeConnection> connection;
    HTTPRequestReader reader;
    Clock::time_point acceptedAt;
    Clock::time_point lastBodyByteAt;

    Clock::time_point deadline(const PollerSettings& settings) const {
        // Before the headers are complete the deadline counts from accept; after that it counts
        // from the last body chunk. lastBodyByteAt starts at the accept time.
        return reader.headersComplete() ? lastBodyByteAt + settings.bodyStallDeadline
                                        : acceptedAt + settings.headerDeadline;
    }
};

ConnectionPoller::ConnectionPoller(int listenFd, PollerSettings settings, std::shared_ptr<ConnectionSlots> slots,
                                   ReadyHandler onReady)
    : listenFd_(listenFd),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      settings_(settings),
      slots_(std::move(slots)),
      onReady_(std::move(onReady)) {
    if (wakeFd_ < 0)
        throw std::system_error(errno, std::generic_category(), "Could not create the bridge's wake-up event");
}

// Connections still referenced elsewhere stay open with their holders; only the eventfd and the
// listener are closed here.
ConnectionPoller::~ConnectionPoller() {
    ::close(wakeFd_);
    ::close(listenFd_);
}

void ConnectionPoller::wake() {
    BridgeSockets::signalEvent(wakeFd_);
}

void ConnectionPoller::run(std::stop_token stop) {
    std::vector<pollfd> fds;
    while (!stop.stop_requested()) {
        // Poll set: the wake-up event, the listener while a slot is free, then every connection.
        const bool accepting = !slots_->full();
        // poll ignores a negative fd, so while the slots are full the listener is left unpolled
        // and pending clients wait in the backlog.
        fds.assign({pollfd{wakeFd_, POLLIN, 0}, pollfd{accepting ? listenFd_ : -1, POLLIN, 0}});
        auto nextDeadline = Clock::time_point::max();
        for (const auto& connection : reading_) {
            fds.push_back(pollfd{connection->connection->fd(), POLLIN, 0});
            nextDeadline = std::min(nextDeadline, connection->deadline(settings_));
        }
        int timeoutMs = -1;
        if (nextDeadline != Clock::time_point::max()) {
            // Rounding up keeps poll from waking just before a deadline, for example 2.3 ms left
            // becomes 3 ms; a deadline already passed gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextDeadline - Clock::now());
            timeoutMs = int(std::max<std::int64_t>(0, left.count()));
        }
        // On EINTR the loop goes on with no revents set; any other poll error ends the loop.
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            break;

        if (fds[0].revents)
            BridgeSockets::drainEvent(wakeFd_);
        const auto now = Clock::now();
        std::vector<std::unique_ptr<Reading>> stillReading;
        for (std::size_t i = 0; i < reading_.size(); ++i) {
            Reading& connection = *reading_[i];
            // A readable connection is read now; an idle one is kept only while its deadline is
            // still ahead.
            const bool keep = fds[i + 2].revents ? readFrom(connection) : connection.deadline(settings_) > now;
            // A connection past its deadline is closed unanswered: the peer stopped talking.
            if (keep)
                stillReading.push_back(std::move(reading_[i]));
        }
        reading_ = std::move(stillReading);
        // Accepting after the sweep means new connections are appended to the rebuilt reading_ and
        // are polled from the next turn.
        if (accepting && fds[1].revents)
            acceptPending();
    }
    // Dropping each Reading releases the poller's hold on its connection.
    reading_.clear();
}

void ConnectionPoller::acceptPending() {
    while (!slots_->full()) {
        // Accepting stops when accept4 fails, for example with nothing pending, or when the slots
        // fill up.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        BridgeSockets::setSendTimeout(fd, settings_.sendTimeout);
        const auto now = Clock::now();
        auto connection = std::make_unique<Reading>(
            Reading{std::make_shared<BridgeConnection>(fd, slots_), HTTPRequestReader(settings_.readLimits), now, now});
        // Clients write their request right after connecting; reading it now saves a loop turn.
        if (readFrom(*connection))
            reading_.push_back(std::move(connection));
    }
}

bool ConnectionPoller::readFrom(Reading& connection) {
    const int fd = connection.connection->fd();
    // A single buffer serves every connection, since only this thread reads.
    receiveBuffer_.resize(kReceiveSize);
    try {
        const ssize_t got = ::recv(fd, receiveBuffer_.data(), receiveBuffer_.size(), 0);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        bool complete;
        if (got == 0) {
            // End of input lets the reader either complete the request or throw HTTPBridgeError,
            // which is handed on below.
            connection.reader.finishInput();
            complete = true;
        } else {
            complete = connection.reader.feed(receiveBuffer_.data(), std::size_t(got));
            // This also runs for the chunk that completed the headers, which starts the body-stall
            // clock.
            if (connection.reader.headersComplete())
                connection.lastBodyByteAt = Clock::now();
        }
        // If the continue line cannot be sent whole at once, the connection is dropped.
        if (connection.reader.takeContinueRequest() &&
            ::send(fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(kContinue.size()))
            return false;
        if (!complete)
            return true;
        // The socket is made blocking before handing it on, so the handler's writes wait, bounded
        // by the send timeout.
        BridgeSockets::setNonBlocking(fd, false);
        onReady_(std::move(connection.connection), connection.reader.take());
    } catch (const HTTPBridgeError& refused) {
        BridgeSockets::setNonBlocking(fd, false);
        // A refused request is still handed on, with its error, so the handler can answer it.
        onReady_(std::move(connection.connection), refused);
    }
    // Once handed on, the connection leaves the loop.
    return false;
}

}  // namespace qv
