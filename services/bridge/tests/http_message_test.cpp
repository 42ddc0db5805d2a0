/*
 * Unit tests for http_message: status reason phrases, the layout of the response head, the
 * JSON-object check on request bodies, the refusal of numbers that JSON cannot carry, and how
 * other exceptions and error details become bridge errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/bridge/http_message.h"

namespace qv {
namespace {

TEST(HTTPMessageTest, ReasonPhrasesKnowTheBridgesStatuses) {
    // 501 is expected to read "Internal Server Error", the same as 500.
    const std::pair<int, const char*> cases[] = {{200, "OK"},          {204, "No Content"},
                                                 {400, "Bad Request"}, {401, "Unauthorized"},
                                                 {404, "Not Found"},   {411, "Length Required"},
                                                 {413, "Payload Too Large"}, {500, "Internal Server Error"},
                                                 {501, "Internal Server Error"}};
    for (const auto& [status, phrase] : cases) EXPECT_EQ(reasonPhrase(status), phrase) << status;
}

TEST(HTTPMessageTest, HeadListsHeadersSortedByNameAfterConnectionClose) {
    const std::string head =
        responseHead(400, "application/json", {{"b-low", "1"}, {"Access-Control-Allow-Origin", "x"}}, 0);
    // Content-Type and Connection come first. The extra headers and Content-Length follow in byte
    // order of name, so the capitalised names sort ahead of "b-low".
    EXPECT_EQ(head,
              "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nConnection: close\r\n"
              "Access-Control-Allow-Origin: x\r\nContent-Length: 0\r\nb-low: 1\r\n\r\n");
    // A null length leaves Content-Length out, as a streamed answer needs.
    EXPECT_EQ(responseHead(200, "text/event-stream", {}, std::nullopt).find("Content-Length"), std::string::npos);
}

TEST(HTTPMessageTest, JSONBodiesMustBeObjects) {
    ParsedHTTPRequest request;
    // An empty body throws a plain runtime_error, not an HTTPBridgeError.
    EXPECT_THROW(request.jsonObject(), std::runtime_error);
    // The client's own fault: text that is not UTF-8, or nested beyond what any route reads.
    const std::string deep = "{\"a\":" + std::string(500, '[') + std::string(500, ']') + "}";
    for (const std::string& refused : {std::string("{\"a\":\"\xc3\x28\"}"), deep}) {
        request.body.assign(refused.begin(), refused.end());
        try {
            request.jsonObject();
            ADD_FAILURE() << refused.substr(0, 20);
        } catch (const HTTPBridgeError& error) {
            EXPECT_EQ(error.status, 400);
            // rfind at position 0 returning 0 checks that the detail starts with the given prefix.
            EXPECT_EQ(error.detail().rfind("Request body refused: JSON ", 0), 0u) << error.detail();
        }
    }
    // Valid JSON that is not an object gets its own 400 detail, and "{}" passes.
    request.body = {'[', '1', ',', '2', ']'};
    try {
        request.jsonObject();
        FAIL();
    } catch (const HTTPBridgeError& error) {
        EXPECT_EQ(error.status, 400);
        EXPECT_EQ(error.detail(), "Expected JSON object payload.");
    }
    request.body = {'{', '}'};
    EXPECT_TRUE(request.jsonObject().is_object());
}

TEST(HTTPMessageTest, NumbersJSONCannotCarryAreAnErrorNotNull) {
    const double inf = std::numeric_limits<double>::infinity();
    try {
        // A NaN nested in an object fails with 500 and a detail naming "nan". An infinity inside
        // an array is refused as well.
        HTTPUnaryResponse::json({{"metrics", {{"ssim", std::nan("")}}}});
        FAIL();
    } catch (const HTTPBridgeError& error) {
        EXPECT_EQ(error.status, 500);
        EXPECT_NE(error.detail().find("nan"), std::string::npos);
    }
    EXPECT_THROW(HTTPUnaryResponse::json({{"list", {1.0, inf}}}), HTTPBridgeError);
    const HTTPUnaryResponse fine = HTTPUnaryResponse::json({{"a", 1.5}});
    // Finite values serialise normally, and the content type is application/json.
    EXPECT_EQ(std::string(fine.body.begin(), fine.body.end()), "{\"a\":1.5}");
    EXPECT_EQ(fine.contentType, "application/json");
}

TEST(HTTPMessageTest, OtherErrorsBecome500WithTheirDescription) {
    const HTTPBridgeError plain = asBridgeError(std::runtime_error("decoder failed"));
    EXPECT_EQ(plain.status, 500);
    EXPECT_EQ(plain.detail(), "decoder failed");
    // An exception that is already an HTTPBridgeError keeps its own status.
    EXPECT_EQ(asBridgeError(HTTPBridgeError(404, "gone")).status, 404);
    // errorBody wraps the text as the single "detail" field of a JSON object.
    EXPECT_EQ(errorBody("Route not found: GET /nope"), "{\"detail\":\"Route not found: GET /nope\"}");
    // A detail quoting a client's bytes keeps its reason; the bytes that are not UTF-8 become U+FFFD.
    EXPECT_EQ(errorBody("Image not found: /tmp/\xff.png"), "{\"detail\":\"Image not found: /tmp/\xEF\xBF\xBD.png\"}");
}

}  // namespace
}  // namespace qv
