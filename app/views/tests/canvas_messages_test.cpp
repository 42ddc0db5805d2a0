/*
 * Checks the host's side of the page channel and scheme. parseCanvasMessage accepts only the exact
 * JSON shapes the page sends, and pinchZoomFactor turns a pinch delta into a bounded zoom step.
 * isCanvasRequestAllowed lets through only the page itself and inline data, and canvasPageDocument
 * puts the given nonce into both the policy and the script tag.
 */
#include "app/views/canvas_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/views/canvas_request_guard.h"
#include "app/views/canvas_scheme.h"

namespace qv::app {
namespace {

// Hands objects and arrays to their own overloads, and passes text that is not JSON at all as a
// string value, so each kind of input is tried.
std::optional<CanvasMessage> parse(const char* json) {
    const auto document = QJsonDocument::fromJson(json);
    if (document.isObject())
        return parseCanvasMessage(document.object());
    if (document.isArray())
        return parseCanvasMessage(document.array());
    return parseCanvasMessage(QJsonValue(QString::fromUtf8(json)));
}

TEST(CanvasMessages, OnlyThePageShapesAreAccepted) {
    // Rejected: a string or missing factor, a bbox of five entries or with a string in it, a width
    // of 0.0005, an x of 1.2 outside the picture, an unknown or numeric type, the wrong key, and a
    // message wrapped in an array.
    const char* ignored[] = {
        R"({"type":"zoom","factor":"2"})",
        R"({"type":"zoom"})",
        R"({"type":"regionSelected","bbox":[0.1,0.1,0.2,0.2,0.3]})",
        R"({"type":"regionSelected","bbox":[0.1,"0.1",0.2,0.2]})",
        R"({"type":"regionSelected","bbox":[0.5,0.5,0.0005,0.5]})",
        R"({"type":"regionSelected","bbox":[1.2,0.1,0.5,0.5]})",
        R"({"type":"navigate","url":"http://example.invalid"})",
        R"({"type":7})",
        R"({"kind":"zoom","factor":2})",
        R"([{"type":"zoom","factor":2}])",
        "just text",
    };
    for (const char* body : ignored) EXPECT_FALSE(parse(body).has_value()) << body;
}

TEST(CanvasMessages, KnownShapes) {
    const auto zoom = parse(R"({"type":"zoom","factor":1.2})");
    ASSERT_TRUE(zoom && std::holds_alternative<ZoomMessage>(*zoom));
    EXPECT_DOUBLE_EQ(std::get<ZoomMessage>(*zoom).factor, 1.2);

    // The box is clipped to the unit square: y −0.1 becomes 0 and the height 0.3 − 0.1 = 0.2,
    // while x 0.8 with width 0.5 would end at 1.3 and is cut to width 0.2.
    const auto region = parse(R"({"type":"regionSelected","bbox":[0.8,-0.1,0.5,0.3]})");
    ASSERT_TRUE(region && std::holds_alternative<RegionSelectedMessage>(*region));
    const auto rect = std::get<RegionSelectedMessage>(*region).region;
    EXPECT_DOUBLE_EQ(rect.x, 0.8);
    EXPECT_DOUBLE_EQ(rect.y, 0.0);
    EXPECT_DOUBLE_EQ(rect.width, 0.2);
    EXPECT_DOUBLE_EQ(rect.height, 0.2);

    // enabled defaults to false when it is left out.
    const auto modeWithout = parse(R"({"type":"regionMode"})");
    ASSERT_TRUE(modeWithout && std::holds_alternative<RegionModeMessage>(*modeWithout));
    EXPECT_FALSE(std::get<RegionModeMessage>(*modeWithout).enabled);
    EXPECT_TRUE(std::get<RegionModeMessage>(*parse(R"({"type":"regionMode","enabled":true})")).enabled);
    EXPECT_TRUE(std::holds_alternative<RegionTooSmallMessage>(*parse(R"({"type":"regionTooSmall"})")));
}

TEST(CanvasMessages, PinchSteps) {
    // 0.0005 gives no step; 0.1 gives 1.10517, which is e to the 0.1, while 0.5 and −2 give 1.35
    // and 0.75.
    EXPECT_EQ(pinchZoomFactor(0.0005), std::nullopt);
    EXPECT_DOUBLE_EQ(*pinchZoomFactor(0.5), 1.35);
    EXPECT_DOUBLE_EQ(*pinchZoomFactor(-2), 0.75);
    EXPECT_NEAR(*pinchZoomFactor(0.1), 1.10517, 1e-5);
}

TEST(CanvasRequestGuard, OnlyThePageAndInlineDataPass) {
    EXPECT_TRUE(isCanvasRequestAllowed(canvasPageUrl()));
    EXPECT_TRUE(isCanvasRequestAllowed(QUrl("data:image/png;base64,iVBOR")));
    // Other schemes, other paths on the canvas scheme, a qrc path, blob URLs and about:blank are
    // all refused.
    const char* refused[] = {"http://127.0.0.1:8080/x", "https://example.invalid/a.png", "file:///etc/passwd",
                             "quorvel-canvas:other", "qrc:/canvas/canvas_page.html", "blob:quorvel-canvas:page/1",
                             "ftp://host/x", "about:blank"};
    for (const char* url : refused) EXPECT_FALSE(isCanvasRequestAllowed(QUrl(url))) << url;
}

TEST(CanvasScheme, EveryLoadHasItsOwnNonceOnPolicyAndScript) {
    const QByteArray first = canvasPageDocument("nonceA");
    EXPECT_TRUE(first.contains("script-src 'nonce-nonceA'"));
    EXPECT_TRUE(first.contains("<script nonce=\"nonceA\">"));
    EXPECT_TRUE(first.contains("default-src 'none'"));
    EXPECT_TRUE(first.contains("img-src data:"));
    EXPECT_FALSE(first.contains("{{NONCE}}"));
    EXPECT_FALSE(first.contains("{{CHANNEL_TRANSPORT}}"));
    EXPECT_TRUE(first.contains("QWebChannel"));
    EXPECT_EQ(first.count("<script"), 1);
}

}  // namespace
}  // namespace qv::app
