/*
 * Tests Regex's scanning, group reporting, anchoring, UTF-8 handling and the failure paths of
 * compile and match. Each test builds its own pattern and checks byte offsets and matched text
 * against a literal subject.
 */
#include "base/regex/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Regex, FindAllScansLeftToRightWithoutOverlapAndFirstAlternativeWins) {
    // "<!--" must win over the plain-tag alternative at the same position.
    Regex scanner("<!--.*?-->|<[a-z]+>", kRegexDotAll);
    // The lazy ".*?" crosses the newline only because of kRegexDotAll, and the "<b>" inside the
    // comment is not matched separately because matches never overlap.
    std::string text = "<a><!--<b>\n--><c>";
    auto matches = scanner.findAll(text);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].text(), "<a>");
    EXPECT_EQ(matches[1].text(), "<!--<b>\n-->");
    EXPECT_EQ(matches[2].text(), "<c>");
    // "<c>" is three bytes at the end of the subject.
    EXPECT_EQ(matches[2].start, text.size() - 3);
}

TEST(Regex, GroupsReportParticipationAndOffsets) {
    Regex tag("<(/)?([a-z]+)(/)?>");
    // In "x<rect/>" the optional leading slash is absent and the trailing one present; "rect"
    // starts at byte 2, after "x<".
    std::string text = "x<rect/>";
    auto match = tag.search(text);
    ASSERT_TRUE(match);
    EXPECT_FALSE(match->has(1));
    EXPECT_EQ(match->group(1), "");
    EXPECT_EQ(match->group(2), "rect");
    EXPECT_TRUE(match->has(3));
    EXPECT_EQ(match->groupStart(2, text), 2u);
    // From offset 2 no '<' remains, so nothing matches.
    EXPECT_FALSE(tag.search(text, 2));
}

// "a" alone would match first; the end anchor forces the engine to try "ab".
TEST(Regex, FullMatchNeedsTheWholeSubjectEvenWhenAShorterAlternativeMatchesFirst) {
    Regex pattern("a|ab");
    EXPECT_TRUE(pattern.fullMatch("ab"));
    EXPECT_FALSE(pattern.fullMatch("abc"));
    EXPECT_TRUE(Regex("rgb", kRegexCaseless).fullMatch("RGB"));
}

TEST(Regex, UnicodeClassesAndInvalidUtf8) {
    // A no-break space is white space; U+0663 is a decimal digit.
    EXPECT_TRUE(Regex("\\s\\d").fullMatch("\xC2\xA0\xD9\xA3"));
    // Malformed UTF-8 does not stop the scan of the valid text around it.
    auto matches = Regex("b+").findAll("\xFF" "bb\xC3" "b");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].text(), "bb");
}

TEST(Regex, EmptyMatchesAdvanceAndEmptySubjectsWork) {
    // "x*" matches empty at offsets 0, 1 and 2 of "ab", and once at offset 0 of an empty subject.
    EXPECT_EQ(Regex("x*").findAll("ab").size(), 3u);
    EXPECT_EQ(Regex("x*").findAll("").size(), 1u);
    // A default string_view has a null data pointer, which reaches the empty-subject path of
    // matchAt.
    EXPECT_FALSE(Regex("x").search(std::string_view{}));
}

TEST(Regex, LongSubjectsDoNotExhaustTheStack) {
    std::string text = "<!--" + std::string(2'000'000, 'a') + "-->";
    auto match = Regex("<!--.*?-->", kRegexDotAll).search(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->end, text.size());
}

TEST(Regex, FallsBackFromJitWhenItsStackRunsOut) {
    // The first alternative backtracks deeply enough to exhaust the JIT stack.
    std::string subject(2000, 'a');
    // Once the first alternative fails, the second matches the first "a" of the subject as group
    // 2.
    auto match = Regex("(?:(a)\\2?)*c|(a)").search(subject);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->text(), "a");
    EXPECT_EQ(match->group(2), "a");
}

TEST(Regex, BadPatternThrowsWithOffset) {
    try {
        Regex bad("a(b");
        FAIL() << "no exception";
    } catch (const RegexError& error) {
        // The pattern is three bytes long, so the unclosed group is reported at its end, offset 3.
        EXPECT_NE(std::string(error.what()).find("offset 3"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace qv
