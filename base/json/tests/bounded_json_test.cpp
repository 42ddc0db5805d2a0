/*
 * Checks BoundedJSON::parse against nesting depth and against bad input. Text nested up to
 * kMaxDepth parses, and one level more fails with Kind::tooDeep. Each failure carries a kind and a
 * message that names the cause and is itself UTF-8. nested() builds the deep texts, and
 * failureOf() turns a parse into the kind it failed with, or nothing.
 */
#include "base/json/bounded_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

using Kind = BoundedJSON::ParseError::Kind;

// Wraps the number 1 in `depth` openers and as many closers. nested(2) gives "[[1]]", and with
// "{\"a\":" and "}" it gives {"a":{"a":1}}.
std::string nested(std::size_t depth, const std::string& open = "[", const std::string& close = "]") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

// The kind of failure, or nothing when the text parses.
std::optional<Kind> failureOf(const std::string& text) {
    try {
        BoundedJSON::parse(text);
        return std::nullopt;
    } catch (const BoundedJSON::ParseError& error) {
        // Only ParseError is caught, so any other exception escapes and fails the test.
        return error.kind;
    }
}

TEST(BoundedJSON, NestingUpToTheLimitParsesAndDeeperIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<Kind> failure;
    };
    const std::string deepObject = nested(BoundedJSON::kMaxDepth + 1, "{\"a\":", "}");
    // The mixed case counts the outer object as a level: one object around kMaxDepth - 1 arrays is
    // exactly kMaxDepth deep and must still parse. Brackets inside a string must not add depth.
    const Case cases[] = {
        {"arrays at the limit", nested(BoundedJSON::kMaxDepth), std::nullopt},
        {"arrays one past it", nested(BoundedJSON::kMaxDepth + 1), Kind::tooDeep},
        {"objects one past it", deepObject, Kind::tooDeep},
        {"mixed, at the limit", "{\"p\":" + nested(BoundedJSON::kMaxDepth - 1) + "}", std::nullopt},
        // What once overflowed the stack when copied: a ping with 90,000 levels in its params.
        {"90,000 levels", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":" + nested(90'000) + "}",
         Kind::tooDeep},
        {"brackets inside strings do not nest", "{\"s\":\"" + std::string(5000, '[') + "\"}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.text), c.failure) << c.name;

    // Each sibling is two levels deep inside the outer list. The depth limit must not count
    // siblings, so all 50,000 parse and the outer list holds them all.
    std::string siblings = "[";
    for (int i = 0; i < 50'000; ++i) siblings += i ? ",[[1]]" : "[[1]]";
    siblings += "]";
    EXPECT_EQ(BoundedJSON::parse(siblings).size(), 50'000u);
}

TEST(BoundedJSON, FailuresSayWhyInUTF8) {
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        std::string message;  // a part of it
    };
    // The 200-level case pins the wording of the depth message, which names a limit of 100 levels.
    const Case cases[] = {
        {"not JSON", "this is not json", Kind::syntax, "syntax error"},
        {"cut short", "{\"a\":", Kind::syntax, "syntax error"},
        {"a number no double holds", "{\"a\":1e400}", Kind::syntax, "number overflow"},
        {"a bad byte in a string", "{\"x\":\"\xff\xfe\"}", Kind::notUTF8, "not valid UTF-8 (at byte"},
        {"a bad byte between values", "{\"x\":1,\xc3}", Kind::notUTF8, "not valid UTF-8"},
        {"a bad byte as the whole text", "\xff", Kind::notUTF8, "not valid UTF-8"},
        {"too deep", nested(200), Kind::tooDeep, "JSON nests deeper than 100 levels."},
    };
    // Each text must throw. The kind must match, and the message must contain the expected part.
    // Dumping the message through nlohmann::json must not throw, which holds only when the message
    // is valid UTF-8.
    for (const Case& c : cases) {
        try {
            BoundedJSON::parse(c.text);
            ADD_FAILURE() << c.name << " parsed";
        } catch (const BoundedJSON::ParseError& error) {
            EXPECT_EQ(error.kind, c.kind) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
            EXPECT_NO_THROW((void)nlohmann::json(error.what()).dump()) << c.name << ": the message is UTF-8";
        }
    }
}

}  // namespace
}  // namespace qv
