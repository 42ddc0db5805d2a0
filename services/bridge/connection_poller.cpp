#include "services/bridge/connection_poller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace qv {
namespace {

// The most bytes taken from one connection per receive.
constexpr std::size_t kReceiveSize = 65536;
// Events taken per wait; more simply wait for the next turn.
constexpr int kEventsPerWait = 64;
// Connections accepted per turn, so that a loop flooded with new clients still reads the ones it
// has, and the other loops take their share of the listener.
constexpr int kAcceptsPerTurn = 16;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

struct ConnectionPoller::Reading {
    std::shared_ptr<BridgeConnection> connection;
    HTTPRequestReader reader;
    Clock::time_point acceptedAt;
    Clock::time_point lastBodyByteAt;
    bool watched = false;  // in the loop's epoll set

    Clock::time_point deadline(const PollerSettings& settings) const {
        const Clock::time_point stage = reader.headersComplete() ? lastBodyByteAt + settings.bodyStallDeadline
                                                                 : acceptedAt + settings.headerDeadline;
        // Each byte renews the stall deadline; this one no trickle can renew.
        return std::min(stage, acceptedAt + settings.requestDeadline);
    }
};

ConnectionPoller::ConnectionPoller(int listenFd, PollerSettings settings, std::shared_ptr<ConnectionSlots> slots,
                                   ReadyHandler onReady)
    : listenFd_(listenFd),
      epollFd_(::epoll_create1(EPOLL_CLOEXEC)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      settings_(settings),
      slots_(std::move(slots)),
      onReady_(std::move(onReady)),
      receiveBuffer_(kReceiveSize) {
    epoll_event wakeUp{EPOLLIN, {.fd = wakeFd_}};
    if (epollFd_ < 0 || wakeFd_ < 0 || ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wakeUp) != 0) {
        const int error = errno;
        ::close(epollFd_);
        ::close(wakeFd_);
        throw std::system_error(error, std::generic_category(), "Could not create the bridge's reader loop");
    }
}

ConnectionPoller::~ConnectionPoller() {
    ::close(epollFd_);
    ::close(wakeFd_);
}

void ConnectionPoller::wake() {
    relookAtListener_ = true;
    BridgeSockets::signalEvent(wakeFd_);
}

void ConnectionPoller::run(std::stop_token stop) {
    epoll_event events[kEventsPerWait];
    while (!stop.stop_requested()) {
        // An exclusive wake-up reaches one loop only; registering the listener again makes this
        // loop see clients already waiting.
        if (relookAtListener_.exchange(false))
            watchListener(false);
        // At the limit, new clients wait in the backlog until a closing connection wakes the loop,
        // unless this loop has a request still arriving that can give way.
        watchListener(!slots_->full() || !reading_.empty());
        int timeoutMs = -1;
        if (earliestDeadline_ != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliestDeadline_ - Clock::now());
            timeoutMs = int(std::max<std::int64_t>(0, left.count()));
        }
        const int ready = ::epoll_wait(epollFd_, events, kEventsPerWait, timeoutMs);
        if (ready < 0 && errno != EINTR)
            break;

        bool listenerReady = false;
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wakeFd_) {
                BridgeSockets::drainEvent(wakeFd_);
            } else if (fd == listenFd_) {
                listenerReady = true;
            } else if (auto found = reading_.find(fd); found != reading_.end() && !readFrom(found->second)) {
                reading_.erase(found);
            }
        }
        if (listenerReady && watchingListener_)
            acceptPending();
        if (const auto now = Clock::now(); now >= earliestDeadline_)
            closeOverdue(now);
    }
    reading_.clear();
}

void ConnectionPoller::watchListener(bool watch) {
    if (watch == watchingListener_)
        return;
    // Exclusive: each new client wakes one waiting loop, not all of them.
    // Should the system refuse, the loop tries again next turn.
    epoll_event listener{EPOLLIN | EPOLLEXCLUSIVE, {.fd = listenFd_}};
    if (::epoll_ctl(epollFd_, watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listenFd_, &listener) == 0)
        watchingListener_ = watch;
}

bool ConnectionPoller::makeRoomForOne() {
    const auto oldest = std::min_element(reading_.begin(), reading_.end(), [](const auto& a, const auto& b) {
        return a.second.acceptedAt < b.second.acceptedAt;
    });
    if (oldest == reading_.end())
        return false;
    // The new client's slot is taken before the old one's is given back, so no other loop can
    // take it in between.
    slots_->takeBeyondLimit();
    if (oldest->second.watched)
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, oldest->first, nullptr);
    reading_.erase(oldest);
    return true;
}

void ConnectionPoller::acceptPending() {
    for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        const bool haveSlot = slots_->tryTake();
        if (!haveSlot && reading_.empty()) {
            // The slots filled up since this loop began to listen: a loop with a request still
            // arriving must take this client.
            slots_->wakeLoops();
            return;
        }
        // A blocking socket: this loop only ever receives without waiting, and the workers'
        // sends wait under the send timeout.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (haveSlot)
                slots_->release();
            return;
        }
        if (!haveSlot && !makeRoomForOne()) {
            ::close(fd);
            return;
        }
        BridgeSockets::setSendTimeout(fd, settings_.sendTimeout);
        const auto now = Clock::now();
        Reading connection{std::make_shared<BridgeConnection>(fd, slots_),
                           HTTPRequestReader(settings_.readLimits, settings_.checkHead), now, now};
        // Clients write their request right after connecting; reading it now saves a loop turn.
        if (!readFrom(connection))
            continue;
        epoll_event readable{EPOLLIN, {.fd = fd}};
        if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &readable) != 0)
            continue;  // dropped: the connection closes unanswered rather than go unwatched
        connection.watched = true;
        earliestDeadline_ = std::min(earliestDeadline_, connection.deadline(settings_));
        reading_.emplace(fd, std::move(connection));
    }
}

bool ConnectionPoller::readFrom(Reading& connection) {
    const int fd = connection.connection->fd();
    try {
        const ssize_t got = ::recv(fd, receiveBuffer_.data(), receiveBuffer_.size(), MSG_DONTWAIT);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        bool complete;
        if (got == 0) {
            connection.reader.finishInput();
            complete = true;
        } else {
            complete = connection.reader.feed(receiveBuffer_.data(), std::size_t(got));
            if (connection.reader.headersComplete())
                connection.lastBodyByteAt = Clock::now();
        }
        if (connection.reader.takeContinueRequest() &&
            ::send(fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(kContinue.size()))
            return false;
        if (!complete) {
            // Once the headers are in, the deadline is the body's, which may fall sooner.
            earliestDeadline_ = std::min(earliestDeadline_, connection.deadline(settings_));
            return true;
        }
        handOn(connection, connection.reader.take());
    } catch (const HTTPBridgeError& refused) {
        handOn(connection, refused);
    }
    return false;
}

void ConnectionPoller::handOn(Reading& connection, ReadOutcome outcome) {
    // Whoever answers now owns the socket; this loop must not hear from it again.
    if (connection.watched)
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, connection.connection->fd(), nullptr);
    connection.watched = false;
    onReady_(std::move(connection.connection), std::move(outcome));
}

void ConnectionPoller::closeOverdue(Clock::time_point now) {
    // A connection past its deadline is closed unanswered: the peer stopped talking.
    earliestDeadline_ = Clock::time_point::max();
    for (auto it = reading_.begin(); it != reading_.end();) {
        const auto deadline = it->second.deadline(settings_);
        if (deadline <= now) {
            it = reading_.erase(it);
        } else {
            earliestDeadline_ = std::min(earliestDeadline_, deadline);
            ++it;
        }
    }
}

}  // namespace qv
