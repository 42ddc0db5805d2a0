/*
 * Pins the exact text PrettyJSON::write produces. By default keys are sorted by byte at every
 * level, with two-space indents and " : " between key and value. Empty lists and objects stay as
 * [] and {}. compact drops all whitespace, escapeSlashes writes / as \/ in keys and values alike,
 * and replaceInvalidUtf8 writes bad bytes as U+FFFD instead of failing. NaN, infinity and text
 * that is not UTF-8 throw EncodingError, and the lossy option leaves the number check as it is.
 */
#include "base/json/pretty_json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using qv::PrettyJSON::EncodingError;
using qv::PrettyJSON::write;
using qv::PrettyJSON::WriteOptions;

TEST(PrettyJSON, NestedRecordUsesSpacedColonsTwoSpaceIndentAndSortedKeys) {
    nlohmann::ordered_json record;
    record["width"] = 64;
    record["colors"] = nlohmann::ordered_json::array({{{"hex", "#ff0000"}, {"count", 3}}});
    record["layers"] = nlohmann::ordered_json::array();
    record["view_box"] = nullptr;
    record["b"] = {{"z", true}, {"a", nlohmann::ordered_json::object()}};

    // The record was built in insertion order (width, colors, ...), yet even an ordered_json comes
    // out with its keys sorted at every level.
    EXPECT_EQ(write(record),
              "{\n"
              "  \"b\" : {\n"
              "    \"a\" : {},\n"
              "    \"z\" : true\n"
              "  },\n"
              "  \"colors\" : [\n"
              "    {\n"
              "      \"count\" : 3,\n"
              "      \"hex\" : \"#ff0000\"\n"
              "    }\n"
              "  ],\n"
              "  \"layers\" : [],\n"
              "  \"view_box\" : null,\n"
              "  \"width\" : 64\n"
              "}");
}

TEST(PrettyJSON, KeysSortByBytesSoCapitalsComeFirst) {
    // Byte order puts 'B' (0x42) before 'a', and '_' (0x5F) before 'b', so "a_b" comes before
    // "ab".
    EXPECT_EQ(write(nlohmann::json{{"b", 1}, {"B", 2}, {"a_b", 3}, {"ab", 4}}),
              "{\n  \"B\" : 2,\n  \"a_b\" : 3,\n  \"ab\" : 4,\n  \"b\" : 1\n}");
}

TEST(PrettyJSON, NumbersAndStrings) {
    struct Case {
        nlohmann::json value;
        const char* expected;
    };
    const Case cases[] = {
        {1.0, "1"},
        {-3.0, "-3"},
        {0.93125, "0.93125"},
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {-7, "-7"},
        {18446744073709551615ull, "18446744073709551615"},
        {"tab\there \"q\" \xc3\xa9", "\"tab\\there \\\"q\\\" \xc3\xa9\""},
        {"\x01", "\"\\u0001\""},
        {false, "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(c.value), c.expected) << c.value.dump();
}

TEST(PrettyJSON, SlashesAreEscapedInKeysAndValuesOnlyWhenAsked) {
    const nlohmann::json record{{"cats/a.png", {{"outputs", {"out/a.svg", "tab\t/"}}}}, {"n", 1.5}};
    EXPECT_EQ(write(record, {.escapeSlashes = true}),
              "{\n  \"cats\\/a.png\" : {\n    \"outputs\" : [\n      \"out\\/a.svg\",\n      \"tab\\t\\/\"\n    ]\n  },\n"
              "  \"n\" : 1.5\n}");
    EXPECT_EQ(write(record, {.escapeSlashes = true, .compact = true}),
              R"({"cats\/a.png":{"outputs":["out\/a.svg","tab\t\/"]},"n":1.5})");
    EXPECT_EQ(write(record, {.compact = true}), R"({"cats/a.png":{"outputs":["out/a.svg","tab\t/"]},"n":1.5})");
    // Parsing the escaped text gives back the same value, because \/ is a legal JSON escape for /.
    EXPECT_EQ(nlohmann::json::parse(write(record, {.escapeSlashes = true})), record);
    // Compact output sorts keys too, so "a" comes before "e".
    EXPECT_EQ(write(nlohmann::json{{"e", nlohmann::json::object()}, {"a", nlohmann::json::array()}}, {.compact = true}),
              R"({"a":[],"e":{}})");
}

TEST(PrettyJSON, RefusesWhatJSONCannotCarry) {
    EXPECT_THROW(write(nlohmann::json{{"ssim", std::nan("")}}), EncodingError);
    EXPECT_THROW(write(nlohmann::json::array({std::numeric_limits<double>::infinity()})), EncodingError);
    EXPECT_THROW(write(nlohmann::json{{"content", "\xff\xfe"}}), EncodingError);
}

TEST(PrettyJSON, TextThatIsNotUTF8CanBeWrittenWithReplacementCharacters) {
    const WriteOptions lossy{.compact = true, .replaceInvalidUtf8 = true};
    EXPECT_EQ(write(nlohmann::json{{"bad\xff.png", "a/\xfe\"b"}}, lossy),
              "{\"bad\xEF\xBF\xBD.png\":\"a/\xEF\xBF\xBD\\\"b\"}");
    // Replacement applies only to text, so a NaN still throws under the lossy options.
    EXPECT_THROW(write(nlohmann::json{{"ssim", std::nan("")}}, lossy), EncodingError);
}

}  // namespace
