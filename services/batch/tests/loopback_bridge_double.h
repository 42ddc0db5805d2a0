/*
 * Each connection serves exactly one request. The server thread accepts it, reads the head and a
 * Content-Length body, records the request under the mutex, calls the handler, waits out any
 * delay, writes a reply with Connection: close, and closes. Because one connection is served at a
 * time, a delayed reply holds back later clients until it is sent. Tests use port() to publish the
 * double and requests() to get a copy of what arrived. Destruction raises the stop flag, which the
 * accept, read and delay loops all check, then joins the thread and closes the listener.
 */
#pragma once
// A stand-in for a running bridge: an HTTP server on 127.0.0.1 that answers every request through
// a handler the test gives, one connection at a time, and remembers what it received. It stops
// with the object; every wait in it is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qv::testing {

// Header names are keyed lower-case, so tests look up "content-type" whatever case the client
// used; a repeated name keeps its last value.
struct ReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// The constructor lets a handler brace-initialize a reply with only a status and a body.
struct DoubleReply {
    DoubleReply(int status, std::string body, std::vector<std::string> extraHeaders = {},
                std::chrono::milliseconds delay = {})
        : status(status), body(std::move(body)), extraHeaders(std::move(extraHeaders)), delay(delay) {}

    int status;
    std::string body;
    // Each entry is a whole "Name: value" line without CRLF, sent as it stands.
    std::vector<std::string> extraHeaders;
    std::chrono::milliseconds delay;  // before answering; cut short when the double stops
};

class LoopbackBridgeDouble {
  public:
    using Handler = std::function<DoubleReply(const ReceivedRequest&)>;

    explicit LoopbackBridgeDouble(Handler handler) : handler_(std::move(handler)) {
        // The zeroed address asks for port 0, so the kernel picks a free port, which getsockname
        // reads back.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the loopback double could not listen");
        port_ = ntohs(address.sin_port);
        // The thread starts only once the listener is ready; a client that connects after
        // construction waits in the backlog.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackBridgeDouble() {
        // The flag is set before join so serve leaves within one poll period. The listener is
        // closed only after the thread has stopped using it.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackBridgeDouble(const LoopbackBridgeDouble&) = delete;
    LoopbackBridgeDouble& operator=(const LoopbackBridgeDouble&) = delete;

    int port() const { return port_; }
    // Returns a copy taken under the lock, so a test can inspect it while the server thread may
    // still append.
    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    // This poll period bounds how late a stop is noticed while waiting to accept or read.
    static constexpr int kPollMs = 20;
    // A request the double cannot read whole in this time is dropped.
    static constexpr auto kReadDeadline = std::chrono::seconds(5);

    void serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            // A timeout or a poll error just loops back to check the stop flag.
            if (::poll(&waiting, 1, kPollMs) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    // Returns true after appending one chunk. It returns false if the peer closes, a read fails, a
    // stop is raised, or the deadline passes. One deadline covers the whole request.
    bool readMore(int client, std::string& into, std::chrono::steady_clock::time_point deadline) {
        while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, kPollMs) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::read(client, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            into.append(chunk, std::size_t(got));
            return true;
        }
        return false;
    }

    void answer(int client) {
        const auto deadline = std::chrono::steady_clock::now() + kReadDeadline;
        std::string data;
        std::size_t headerEnd;
        // Reads until the blank line; whatever body bytes came with the head stay in data after
        // the erase below.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(client, data, deadline))
                return;
        ReceivedRequest request = parseHead(data.substr(0, headerEnd));
        const std::size_t length =
            request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        data.erase(0, headerEnd + 4);
        while (data.size() < length)
            if (!readMore(client, data, deadline))
                return;
        request.body = data.substr(0, length);
        {
            std::lock_guard lock(mutex_);
            // The request is recorded before the handler runs, so it counts even when its reply is
            // delayed or never sent.
            requests_.push_back(request);
        }
        const DoubleReply reply = handler_(request);
        // The delay passes in 5 ms steps so a stop ends it early; the reply is still written
        // afterwards.
        const auto answerAt = std::chrono::steady_clock::now() + reply.delay;
        while (!stopping_ && std::chrono::steady_clock::now() < answerAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The reason phrase and Content-Type are the same whatever the status.
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\nContent-Type: application/json\r\n";
        for (const std::string& header : reply.extraHeaders)
            out += header + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        std::size_t sent = 0;
        while (sent < out.size()) {
            // MSG_NOSIGNAL makes a client that already closed produce a send error rather than
            // SIGPIPE in the test process.
            const ssize_t wrote = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                return;
            sent += std::size_t(wrote);
        }
    }

    // The method runs up to the first space and the target up to the next. For example, "POST
    // /bridge/batch-item HTTP/1.1" gives POST and /bridge/batch-item. Header lines without a colon
    // are skipped, and leading spaces of each value are trimmed.
    static ReceivedRequest parseHead(const std::string& head) {
        ReceivedRequest request;
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const std::size_t space = first.find(' ');
        request.method = first.substr(0, space);
        request.target = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            request.headers[name] = line.substr(valueStart);
        }
        return request;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

}  // namespace qv::testing
