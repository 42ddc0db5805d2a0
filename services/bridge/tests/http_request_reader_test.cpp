/*
 * Checks HTTPRequestReader, which turns raw request bytes into a ParsedHTTPRequest through
 * repeated feed calls, an optional finishInput when the peer closes, and a final take. The
 * readWhole and refusal helpers run a whole byte string through that sequence and flatten any
 * HTTPBridgeError into its status and detail text, so each case can compare one string. The cases
 * cover split input, header and body limits, malformed lines, Content-Length parsing, body
 * truncation and Expect: 100-continue. They also cover the head check, a callback that sees the
 * parsed head before any body byte is kept and decides whether the body is read at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/bridge/http_request_reader.h"

namespace qv {
namespace {

// Feeds all bytes in one call. When feed reports the request incomplete, finishInput marks the end
// of input the way a closed connection would, so take still yields whatever arrived.
ParsedHTTPRequest readWhole(const std::string& bytes, HTTPReadLimits limits = {}) {
    HTTPRequestReader reader(limits);
    if (!reader.feed(bytes.data(), bytes.size()))
        reader.finishInput();
    return reader.take();
}

// Only HTTPBridgeError is caught, so any other exception thrown by the reader escapes and fails
// the test instead of being reported as a refusal.
std::string refusal(const std::string& bytes, HTTPReadLimits limits = {}) {
    try {
        readWhole(bytes, limits);
    } catch (const HTTPBridgeError& error) {
        return std::to_string(error.status) + " " + error.detail();
    }
    return "accepted";
}

TEST(HTTPRequestReaderTest, HeadersArrivingByteByByteReadLikeOneChunk) {
    const std::string request =
        "post /convert?x=1 HTTP/1.1\r\n  Origin :  http://localhost:3000 \r\nno colon here\r\n"
        "origin: null\r\nContent-Length: 4\r\n\r\nbody";
    HTTPRequestReader reader;
    bool complete = false;
    // complete keeps only the last feed's result, so the assertion below proves that the final
    // body byte, and no earlier byte, completes the request.
    for (char c : request) complete = reader.feed(&c, 1);
    ASSERT_TRUE(complete);
    const ParsedHTTPRequest bytewise = reader.take();
    // The expectations below show that the lower-case method is upper-cased, the query is cut from
    // the path, and the line with no colon is dropped. Both Origin lines collapse to a single
    // header entry, leaving two entries in all.
    const ParsedHTTPRequest whole = readWhole(request);
    for (const auto& parsed : {bytewise, whole}) {
        EXPECT_EQ(parsed.method, "POST");
        EXPECT_EQ(parsed.path, "/convert");
        EXPECT_EQ(parsed.origin(), "null");  // the last of two Origin lines
        EXPECT_EQ(parsed.headers.size(), 2u);
        EXPECT_EQ(std::string(parsed.body.begin(), parsed.body.end()), "body");
    }
}

TEST(HTTPRequestReaderTest, HeaderLimitCountsOnlyBytesBeforeTheBlankLine) {
    // The prefix is 16 bytes of request line plus 3 bytes of "X: ", so 19 + 65518 = 65537 bytes
    // arrive with no blank line, one byte over 65536.
    EXPECT_EQ(refusal("GET / HTTP/1.1\r\nX: " + std::string(65537 - 19, 'a')), "400 HTTP headers exceed 64 KB limit.");
    // More than 64 KiB in one receive, but the blank line is among them.
    const std::string longHeaders = "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n";
    EXPECT_EQ(refusal(longHeaders), "accepted");
}

TEST(HTTPRequestReaderTest, MalformedRequestsAreRefusedWithTheirTexts) {
    // The cases cover a head that never ends and a request line that is empty or lacks a path.
    // They also cover non-UTF-8 header bytes, a negative length, and chunked bodies, which get
    // 411. The body bound is inclusive: 268435456, exactly 256 MiB, is accepted, and one byte more
    // gets 413. A repeated Content-Length or Host in any letter case is refused even when both
    // values agree.
    const struct {
        std::string bytes;
        std::string answer;
    } cases[] = {
        {"GET / HTTP/1.1\r\n", "400 Malformed HTTP request headers."},
        {"\r\n\r\n", "400 Malformed HTTP request line."},
        {"GET\r\n\r\n", "400 Malformed HTTP request line."},
        {"GET / HTTP/1.1\r\nX: \xff\xfe\r\n\r\n", "400 Malformed HTTP request headers."},
        {"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "400 Malformed HTTP request headers."},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "411 Transfer-Encoding is not supported; send a Content-Length."},
        {"POST / HTTP/1.1\r\nContent-Length: 268435457\r\n\r\n", "413 Request body exceeds the 256 MB limit."},
        {"POST / HTTP/1.1\r\nContent-Length: 268435456\r\n\r\n", "accepted"},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc", "400 Repeated content-length header."},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHOST: 127.0.0.1\r\n\r\n", "400 Repeated host header."},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.bytes), c.answer) << c.bytes;
}

TEST(HTTPRequestReaderTest, ContentLengthReadsOnlySignedDecimals) {
    const struct {
        std::string value;
        std::int64_t length;
    } cases[] = {{"+12", 12}, {"12", 12}, {"0x10", 0}, {"12abc", 0}, {"", 0}, {"99999999999999999999", 0}, {"-3", -3}};
    for (const auto& c : cases) EXPECT_EQ(parseContentLength(c.value), c.length) << c.value;
}

TEST(HTTPRequestReaderTest, BodyIsCutToItsLengthOrToWhatArrivedBeforeTheClose) {
    // Bytes past the announced 10 are dropped from the body.
    const ParsedHTTPRequest longer = readWhole("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789abcde");
    EXPECT_EQ(std::string(longer.body.begin(), longer.body.end()), "0123456789");
    // Only 4 of 10 bytes arrive before finishInput, and they are kept as the whole body.
    const ParsedHTTPRequest shorter = readWhole("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123");
    EXPECT_EQ(std::string(shorter.body.begin(), shorter.body.end()), "0123");
    // "0x10" reads as length 0, so the trailing "abc" never becomes body.
    const ParsedHTTPRequest unknownLength = readWhole("POST / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\nabc");
    EXPECT_TRUE(unknownLength.body.empty());
}

TEST(HTTPRequestReaderTest, ContinueIsRequestedOnceWhateverTheLetterCase) {
    const std::string request = "POST / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 3\r\n\r\nabc";
    HTTPRequestReader reader;
    EXPECT_TRUE(reader.feed(request.data(), request.size()));
    // The Expect value matches regardless of case, and takeContinueRequest clears the flag it
    // reports, so a second call answers false.
    EXPECT_TRUE(reader.takeContinueRequest());
    EXPECT_FALSE(reader.takeContinueRequest());
}

// The head check sees the request before any body byte is kept, and may leave the body unread.
TEST(HTTPRequestReaderTest, TheHeadCheckDecidesWhetherTheBodyIsRead) {
    // The head announces 5 body bytes, but the first feed carries only "ab".
    const std::string request = "POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\nab";
    std::size_t announced = 0;
    // The value 99 can only become 0 if the check ran and saw an empty body.
    std::size_t bodyBytesSeen = 99;
    for (const bool readBody : {true, false}) {
        // The callback receives the head and the announced length, and its return value decides
        // whether the body is read. bodyHold set here must survive into take.
        HTTPRequestReader reader({}, [&](ParsedHTTPRequest& head, std::size_t length) {
            announced = length;
            bodyBytesSeen = head.body.size();
            head.bodyHold = std::make_shared<int>(1);
            return readBody;
        });
        // When the body is read, 2 of 5 bytes leave the request incomplete. When it is declined,
        // the request ends with its head.
        EXPECT_EQ(reader.feed(request.data(), request.size()), !readBody);
        EXPECT_EQ(announced, 5u);
        EXPECT_EQ(bodyBytesSeen, 0u);
        EXPECT_EQ(reader.takeContinueRequest(), readBody) << "no 100 Continue for a body never read";
        if (readBody) {
            // The remaining 3 bytes complete "abcde".
            EXPECT_TRUE(reader.feed("cde", 3));
        }
        const ParsedHTTPRequest taken = reader.take();
        EXPECT_EQ(std::string(taken.body.begin(), taken.body.end()), readBody ? "abcde" : "");
        EXPECT_NE(taken.bodyHold, nullptr);
    }
    // An error thrown by the check escapes feed, which lets the caller answer, for example, 503
    // before reading any body.
    HTTPRequestReader refusing({}, [](ParsedHTTPRequest&, std::size_t) -> bool {
        throw HTTPBridgeError(503, "busy");
    });
    EXPECT_THROW(refusing.feed(request.data(), request.size()), HTTPBridgeError);
}

}  // namespace
}  // namespace qv
