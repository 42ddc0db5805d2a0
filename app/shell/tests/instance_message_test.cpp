/*
 * Checks the instance message's encoding and decoding. Absolute paths survive a round trip.
 * Entries that are not absolute are dropped one by one, while malformed JSON or a message over
 * either cap is rejected whole.
 */
#include "app/shell/instance_message.h"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(InstanceMessage, CarriesAbsolutePathsThrough) {
    const Paths files{"/home/me/drawn.png", "/home/me/a folder/ü.jpg"};
    EXPECT_EQ(decodeInstanceMessage(encodeInstanceMessage(files)), files);
    // No files still decode as an empty list rather than a failure, which is how a start with no
    // files only asks for the window.
    EXPECT_EQ(decodeInstanceMessage(encodeInstanceMessage({})), Paths{});
}

TEST(InstanceMessage, DropsPathsThatAreNotAbsoluteAndKeepsTheRest) {
    const QByteArray message =
        R"({"open": ["drawn.png", "/art/logo.png", "", "../up.png", "/with\u0000nul.png", "/art/./b.png"]})";
    // The relative, empty, "../" and NUL-bearing entries are dropped, and "/art/./b.png" comes
    // back normalized as "/art/b.png".
    EXPECT_EQ(decodeInstanceMessage(message), (Paths{"/art/logo.png", "/art/b.png"}));
}

TEST(InstanceMessage, JunkOpensNothing) {
    const std::vector<QByteArray> junk{
        "",
        "not json",
        "[\"/a.png\"]",
        R"({"open": "/a.png"})",
        R"({"open": ["/a.png", 7]})",
        R"({"paths": ["/a.png"]})",
        R"({"open": ["/a.png"])",
    };
    // Any wrong shape fails the whole message: a top-level array, a string for "open", one
    // non-string element, another key, or truncated JSON.
    for (const QByteArray& message : junk) EXPECT_FALSE(decodeInstanceMessage(message)) << message.toStdString();
}

TEST(InstanceMessage, CapsTheMessageAtAThousandPathsAndOneMebibyte) {
    Paths thousand(kMaxInstanceMessagePaths, "/a.png");
    // Exactly the path cap is accepted; one path more rejects the entire message.
    EXPECT_EQ(decodeInstanceMessage(encodeInstanceMessage(thousand))->size(), kMaxInstanceMessagePaths);
    thousand.push_back("/a.png");
    EXPECT_FALSE(decodeInstanceMessage(encodeInstanceMessage(thousand)));

    const std::string longName(kMaxInstanceMessageBytes, 'x');
    // A single path of the byte cap's length plus its leading "/" is enough to push the encoded
    // message over the cap.
    EXPECT_FALSE(decodeInstanceMessage(encodeInstanceMessage({"/" + longName})));
}

}  // namespace
}  // namespace qv::app
