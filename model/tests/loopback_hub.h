#pragma once
// A model hub on 127.0.0.1 for download tests: answers GET requests from a table of
// routes, one thread per connection, "Connection: close" after each answer. A route may
// stop after part of its body until the hub is destroyed (a transfer that hangs). Every
// loop is bounded and stops by itself.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qv::model::testing {

class LoopbackHub {
  public:
    struct Route {
        Route(int status, std::string body, std::vector<std::string> headers = {},
              std::size_t hangAfter = std::string::npos)
            : status(status), body(std::move(body)), headers(std::move(headers)), hangAfter(hangAfter) {}
        int status;
        std::string body;
        std::vector<std::string> headers;  // "Name: value"
        // Send only this much of the body, then hang until the hub goes away.
        std::size_t hangAfter;
    };

    LoopbackHub() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("The loopback hub cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHub() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        acceptor_.join();
        for (auto& t : connections_) t.join();
        ::close(listener_);
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void route(const std::string& target, Route r) {
        std::lock_guard lock(mutex_);
        routes_.insert_or_assign(target, std::move(r));
    }

    int requests(const std::string& target) const {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(target);
        return it == counts_.end() ? 0 : it->second;
    }

  private:
    // Polling lets the loop notice the hub going away within this time.
    static constexpr int kPollMillis = 20;
    // No test transfer hangs longer than this, even if a test forgets to end it.
    static constexpr std::chrono::seconds kHangLimit{20};

    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void acceptLoop() {
        while (!stopping()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, kPollMillis) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                connections_.emplace_back([this, client] { serve(client); });
        }
    }

    std::string readRequestTarget(int client) const {
        std::string request;
        char buffer[4096];
        for (int waited = 0; request.find("\r\n\r\n") == std::string::npos && waited < 250 && request.size() < 65536;) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, kPollMillis) <= 0) {
                ++waited;
                continue;
            }
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, std::size_t(n));
        }
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return "";
        return request.substr(first + 1, second - first - 1);
    }

    static void sendAll(int client, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            data += n;
            size -= std::size_t(n);
        }
    }

    void serve(int client) {
        const std::string target = readRequestTarget(client);
        Route r(404, "{\"error\":\"not found\"}");
        {
            std::lock_guard lock(mutex_);
            ++counts_[target];
            if (const auto it = routes_.find(target); it != routes_.end())
                r = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Answer\r\nContent-Length: " +
                           std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& h : r.headers) head += h + "\r\n";
        head += "\r\n";
        sendAll(client, head.data(), head.size());
        const std::size_t sent = std::min(r.hangAfter, r.body.size());
        sendAll(client, r.body.data(), sent);
        if (sent < r.body.size()) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kHangLimit, [this] { return stopping_; });
        }
        ::close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor only, joined after it
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> counts_;
};

}  // namespace qv::model::testing
