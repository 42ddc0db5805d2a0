/*
 * Pins down how the tool-argument readers handle JSON values of the wrong kind, numbers given as
 * strings, comma-separated lists, mode names and tilde expansion. Each test builds a small
 * argument object and compares each reader's answer with an exact expected value, so any loosening
 * of a type check shows up as a failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "cli/mcp/tool_arguments.h"

namespace qv::MCPTools {
namespace {

using nlohmann::json;

TEST(ToolArgumentsTest, StringsAndBooleansCountOnlyInTheirOwnKind) {
    // The object holds every JSON kind, so each reader can be checked against values it must
    // refuse as well as ones it must accept.
    const json args{{"s", " as sent "}, {"empty", ""}, {"n", 3}, {"t", true}, {"f", false},
                    {"text_false", "false"}, {"one", 1}, {"null", nullptr}};
    // Strings come back untouched, with their spaces, and an empty string still counts as present
    // rather than missing.
    EXPECT_EQ(argString(args, "s"), " as sent ");
    EXPECT_EQ(argString(args, "empty"), "");
    EXPECT_EQ(argString(args, "n"), std::nullopt);
    EXPECT_EQ(argString(args, "null"), std::nullopt);
    EXPECT_EQ(argString(args, "missing"), std::nullopt);

    EXPECT_TRUE(argBool(args, "t", false));
    EXPECT_FALSE(argBool(args, "f", true));
    // The string "false" is not a boolean, so the fallback true wins; in the same way, 1 is not
    // true and null falls back.
    EXPECT_TRUE(argBool(args, "text_false", true));
    EXPECT_FALSE(argBool(args, "one", false));
    EXPECT_TRUE(argBool(args, "null", true));
    // Null reads as absent while a real false reads as false, which lets callers tell "unset"
    // apart from "off".
    EXPECT_EQ(argOptionalBool(args, "null"), std::nullopt);
    EXPECT_EQ(argOptionalBool(args, "f"), false);
}

TEST(ToolArgumentsTest, NumbersComeFromNumbersAndFromWholeCLocaleStrings) {
    const struct {
        json value;
        std::optional<double> expected;
    } cases[] = {
        {24, 24.0},        {24.5, 24.5},          {"24", 24.0},          {"1e2", 100.0},
        {" 24", std::nullopt}, {"24 ", std::nullopt}, {"", std::nullopt},  {"24px", std::nullopt},
        {"2,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {true, std::nullopt},
        {nullptr, std::nullopt}, {json::array({1}), std::nullopt},
    };
    // Numbers pass through, but a string must parse whole in C-locale form, so surrounding spaces,
    // units or a decimal comma fail; "inf" and "nan" are refused because non-finite results are
    // dropped. Dumping the value names the failing case.
    for (const auto& c : cases) EXPECT_EQ(argDouble(json{{"k", c.value}}, "k"), c.expected) << c.value.dump();
}

TEST(ToolArgumentsTest, StringListsSplitTextButKeepArrayElementsAsSent) {
    // Text is split on commas, each piece is trimmed and empty pieces are dropped, so "svg,
    // dxf,,pdf " gives three items.
    EXPECT_EQ(argStringArray(json{{"k", "svg, dxf,,pdf "}}, "k"), (std::vector<std::string>{"svg", "dxf", "pdf"}));
    EXPECT_EQ(argStringArray(json{{"k", " , "}}, "k"), std::vector<std::string>{});
    // Array elements are kept exactly as sent, spaces and empty strings included, while non-string
    // elements are skipped rather than treated as errors.
    EXPECT_EQ(argStringArray(json{{"k", json::array({" svg", 3, ""})}}, "k"), (std::vector<std::string>{" svg", ""}));
    EXPECT_EQ(argStringArray(json{{"k", json::array({3})}}, "k"), std::vector<std::string>{});
    // Null or a number means the list is absent (nullopt), which is different from an empty list.
    EXPECT_EQ(argStringArray(json{{"k", nullptr}}, "k"), std::nullopt);
    EXPECT_EQ(argStringArray(json{{"k", 7}}, "k"), std::nullopt);
}

TEST(ToolArgumentsTest, ModesAreTrimmedAndCaseFolded) {
    // Mode text is trimmed and lowercased first, and "auto" maps to the automatic enumerator.
    EXPECT_EQ(parseMode(" Accurate\n"), NativeTraceMode::accurate);
    EXPECT_EQ(parseMode("AUTO"), NativeTraceMode::automatic);
    EXPECT_EQ(parseMode("facetor"), NativeTraceMode::facetor);
    EXPECT_EQ(parseMode("vector"), std::nullopt);
}

TEST(ToolArgumentsTest, PathsExpandOnlyALeadingTilde) {
    const char* home = std::getenv("HOME");
    // The expected path is built from HOME, so the test cannot run without it.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(expandedPath("~/a.png"), std::filesystem::path(std::string(home) + "/a.png"));
    // Only a tilde at the very start is expanded; one in the middle of the path stays literal.
    EXPECT_EQ(expandedPath("rel/~/a.png"), std::filesystem::path("rel/~/a.png"));
}

}  // namespace
}  // namespace qv::MCPTools
