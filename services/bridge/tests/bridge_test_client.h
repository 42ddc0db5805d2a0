/*
 * Test-side client for the bridge. ClientSocket opens a blocking loopback TCP connection and
 * collects every received byte in one growing buffer. httpRequest builds raw HTTP/1.1 request
 * text, parseAnswer splits a raw response into status, headers and body, and roundTrip chains them
 * for one request per connection. shellOutput returns a command's stdout for the curl, file and
 * unzip checks.
 */
#pragma once
// Talking to a test bridge over real loopback sockets, and through curl.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "services/bridge/local_bridge_server.h"

namespace qv::test {

// A connected client socket with a receive timeout, so no test can hang on a silent server.
class ClientSocket {
  public:
    // A failed connect is recorded in connected_ rather than thrown, and the receive timeout set
    // here bounds every later recv.
    explicit ClientSocket(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(20))
        : timeout_(timeout) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        setReceiveTimeout(timeout);
    }
    ~ClientSocket() { close(); }
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    bool connected() const { return connected_; }
    // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE; the result of send is
    // discarded.
    void send(const std::string& bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Bytes until `marker` has arrived (or the peer closed, or the timeout passed).
    std::string readUntil(const std::string& marker) {
        // received_ is never cleared, so a marker read earlier makes this return at once. The
        // whole buffer is returned, not only the new bytes.
        while (received_.find(marker) == std::string::npos && readSome()) {
        }
        return received_;
    }
    // Stops when the peer closes or the receive timeout passes.
    std::string readToEnd() {
        while (readSome()) {
        }
        return received_;
    }
    // False when the server closed the connection (or sent a byte); true when it is still open
    // and silent after waiting. Later reads wait as long as before.
    bool staysOpenFor(std::chrono::milliseconds wait) {
        setReceiveTimeout(wait);
        char byte;
        // A timed-out recv fails with EAGAIN or EWOULDBLOCK, which is the only outcome counted as
        // silent.
        const ssize_t got = ::recv(fd_, &byte, 1, 0);
        const bool silent = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        // A byte that does arrive is kept in the buffer so later reads do not lose it.
        if (got > 0)
            received_ += byte;
        setReceiveTimeout(timeout_);
        return silent;
    }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    void setReceiveTimeout(std::chrono::milliseconds timeout) {
        // Splits milliseconds into seconds and microseconds: 1500 ms gives 1 s and 500000 µs.
        timeval value{time_t(timeout.count() / 1000), suseconds_t(timeout.count() % 1000 * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    }
    bool readSome() {
        char buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // Zero means the peer closed, and a negative result means timeout or error; either one
        // ends the read loops.
        if (got <= 0)
            return false;
        received_.append(buffer, std::size_t(got));
        return true;
    }

    std::chrono::milliseconds timeout_;
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

// Host is added unless the caller gave one, and Content-Length only for a non-empty body. Headers
// are written in the map's name order.
inline std::string httpRequest(const std::string& method, const std::string& path, std::uint16_t port,
                               const std::map<std::string, std::string>& headers = {}, const std::string& body = "") {
    std::string text = method + " " + path + " HTTP/1.1\r\n";
    if (!headers.count("Host"))
        text += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    if (!body.empty())
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

struct HTTPAnswer {
    std::string statusLine;
    int status = 0;
    std::map<std::string, std::string> headers;  // as the server wrote the names
    std::string body;
};

// The body is everything after the first blank line, with any chunk framing left in place.
inline HTTPAnswer parseAnswer(const std::string& raw) {
    HTTPAnswer answer;
    const auto headEnd = raw.find("\r\n\r\n");
    const std::string head = raw.substr(0, headEnd);
    answer.body = headEnd == std::string::npos ? "" : raw.substr(headEnd + 4);
    std::size_t start = 0;
    bool first = true;
    while (start < head.size()) {
        auto end = head.find("\r\n", start);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(start, end - start);
        if (first) {
            answer.statusLine = line;
            // The code is taken from characters 9 to 11, so "HTTP/1.1 200 OK" gives 200; a status
            // line of 12 or fewer characters gives 0.
            answer.status = line.size() > 12 ? std::stoi(line.substr(9, 3)) : 0;
            first = false;
        } else if (const auto colon = line.find(": "); colon != std::string::npos) {
            answer.headers[line.substr(0, colon)] = line.substr(colon + 2);
        }
        start = end + 2;
    }
    return answer;
}

inline HTTPAnswer roundTrip(std::uint16_t port, const std::string& request) {
    ClientSocket client(port);
    client.send(request);
    return parseAnswer(client.readToEnd());
}

// Standard output of a shell command line built by the test from its own values.
inline std::string shellOutput(const std::string& command) {
    // pclose is the deleter, so the pipe is closed on return. If popen fails, the output is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

// Strips only trailing CR and LF characters.
inline std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace qv::test
