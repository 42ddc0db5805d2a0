/*
 * Turns bytes as they arrive into one ParsedHTTPRequest, in two phases. feed buffers bytes until
 * the blank line that ends the headers, then parseHeaders checks them and splits them into fields.
 * It fixes the body length, lets the optional head check admit or skip the body, and passes any
 * bytes already past the headers to appendBody. Later feeds go straight to appendBody until the
 * body reaches that length. finishInput ends a request early when the peer closes, and
 * takeContinueRequest reports a pending 100-continue once.
 */
#include "services/bridge/http_request_reader.h"
#include "base/strings/strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace qv {
namespace {

constexpr std::string_view kHeaderTerminator = "\r\n\r\n";

// Strips spaces and tabs at both ends; a piece made only of them becomes empty, since
// find_first_not_of finds nothing.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The JSON writer refuses text that is not UTF-8, which makes it the one validator at hand.
bool isValidUTF8(std::string_view text) {
    // Only the writer's type_error, its error for bad UTF-8, counts as invalid; the text is copied
    // into a JSON string only to be written and thrown away.
    try {
        (void)nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// Compared lower-cased, so callers must lower-case the name first.
bool isSingleValued(const std::string& lowerCaseName) {
    return lowerCaseName == "content-length" || lowerCaseName == "host";
}

// The header text comes without its final CRLF, so the tail after the last CRLF is a line too and
// the result is never empty: "GET / HTTP/1.1\r\nHost: a" gives two lines.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// Runs of spaces give no empty pieces: "GET  /a HTTP/1.1" gives GET, /a and HTTP/1.1. The loop
// ends once end reaches the line's size and start moves one past it.
std::vector<std::string_view> splitAtSpaces(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto end = std::min(line.find(' ', start), line.size());
        if (end > start)
            pieces.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

// The digits are checked by hand first because from_chars would stop quietly at a trailing
// non-digit; its out-of-range error, for a value above the int64 maximum, also reads as 0.
std::int64_t parseContentLength(const std::string& value) {
    std::string_view digits = value;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return negative ? -magnitude : magnitude;
}

bool HTTPRequestReader::feed(const char* data, std::size_t size) {
    // Once the request is complete, further bytes are ignored.
    if (complete_)
        return true;
    if (headersDone_) {
        appendBody(data, size);
        return complete_;
    }
    buffer_.append(data, size);
    // Only the bytes that can complete a new terminator are searched, so a peer that sends one
    // byte at a time costs linear, not quadratic, time.
    const std::size_t from = searchedUpTo_ >= 3 ? searchedUpTo_ - 3 : 0;
    // The terminator is four bytes, so a match that ends in the new bytes starts at most three
    // bytes before the old end: "\r\n\r" already searched plus an arriving "\n" is found by
    // starting three back.
    const auto terminator = buffer_.find(kHeaderTerminator, from);
    searchedUpTo_ = buffer_.size();
    if (terminator == std::string::npos) {
        // The size is checked only while the terminator is still missing.
        if (buffer_.size() > limits_.headerBytes)
            throw HTTPBridgeError(400, "HTTP headers exceed 64 KB limit.");
        return false;
    }
    parseHeaders(terminator);
    return complete_;
}

void HTTPRequestReader::finishInput() {
    // A request with whole headers but a short body completes with what arrived, since the peer
    // can send no more.
    if (complete_)
        return;
    if (!headersDone_)
        throw HTTPBridgeError(400, "Malformed HTTP request headers.");
    complete_ = true;
}

bool HTTPRequestReader::takeContinueRequest() {
    // Read and clear, so at most one interim 100 Continue is sent.
    const bool pending = continuePending_;
    continuePending_ = false;
    return pending;
}

void HTTPRequestReader::parseHeaders(std::size_t terminatorAt) {
    const std::string_view headerText(buffer_.data(), terminatorAt);
    if (!isValidUTF8(headerText))
        throw HTTPBridgeError(400, "Malformed HTTP request headers.");
    const auto lines = splitLines(headerText);
    // Method and target are required; a third piece, the version, is not examined.
    const auto requestLine = splitAtSpaces(lines.front());
    if (requestLine.size() < 2)
        throw HTTPBridgeError(400, "Malformed HTTP request line.");

    const std::string_view target = requestLine[1];
    request_.method = strings::toUpper(requestLine[0]);
    // Drops everything from the first '?': "/convert?x=1" becomes "/convert".
    request_.path = std::string(target.substr(0, target.find('?')));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        // Lines without a colon are skipped rather than refused.
        if (lines[i].empty() || colon == std::string_view::npos)
            continue;
        std::string name = strings::toLower(trimmed(lines[i].substr(0, colon)));
        // Two lengths frame one body two ways and two hosts name two servers: whichever the
        // bridge took, a proxy or the client may have taken the other.
        if (isSingleValued(name) && request_.headers.count(name))
            throw HTTPBridgeError(400, "Repeated " + name + " header.");
        // Other repeated names overwrite the earlier value.
        request_.headers[std::move(name)] = std::string(trimmed(lines[i].substr(colon + 1)));
    }

    // Only Content-Length frames a body here; a chunked body would otherwise be read as the next
    // request's bytes or leave the reader waiting.
    if (request_.headers.count("transfer-encoding"))
        throw HTTPBridgeError(411, "Transfer-Encoding is not supported; send a Content-Length.");
    const auto lengthHeader = request_.header("content-length");
    // No Content-Length means no body, and an unparsable one also reads as 0, so such a request
    // completes with an empty body.
    const std::int64_t length = lengthHeader ? parseContentLength(*lengthHeader) : 0;
    if (length < 0)
        throw HTTPBridgeError(400, "Malformed HTTP request headers.");
    if (length > limits_.bodyBytes)
        throw HTTPBridgeError(413, "Request body exceeds the 256 MB limit.");
    contentLength_ = std::size_t(length);
    // Set before the head check runs, so a check that throws still leaves the headers marked
    // complete.
    headersDone_ = true;
    // Without a check every body is read. A false answer sets the expected length to 0, so
    // appendBody below completes the request at once and any later bytes are dropped.
    const bool readBody = !checkHead_ || checkHead_(request_, contentLength_);
    if (!readBody)
        contentLength_ = 0;

    const auto expect = request_.header("expect");
    // Only a body that will be read calls for 100 Continue; the match is a substring search on the
    // lower-cased value.
    continuePending_ = readBody && expect && strings::toLower(*expect).find("100-continue") != std::string::npos;

    // Bytes received past the blank line are the start of the body; the header buffer is then
    // freed, since nothing reads it again.
    std::string rest = buffer_.substr(terminatorAt + kHeaderTerminator.size());
    buffer_.clear();
    buffer_.shrink_to_fit();
    appendBody(rest.data(), rest.size());
}

void HTTPRequestReader::appendBody(const char* data, std::size_t size) {
    // body never grows past contentLength_, so wanted cannot wrap; bytes beyond it, such as a
    // second pipelined request, are dropped.
    const std::size_t wanted = contentLength_ - request_.body.size();
    request_.body.insert(request_.body.end(), data, data + std::min(size, wanted));
    // With a length of 0 this holds on the first call, which completes requests that have only
    // headers.
    if (request_.body.size() == contentLength_)
        complete_ = true;
}

}  // namespace qv
