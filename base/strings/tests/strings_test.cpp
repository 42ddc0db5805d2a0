/*
 * Checks the shared string helpers on fixed inputs. The two trims differ only on multi-byte white
 * space. Case folding leaves non-ASCII bytes alone. split drops empty pieces, while splitTopLevel
 * keeps them and ignores separators inside parentheses and quotes.
 */
#include "base/strings/strings.h"

#include <gtest/gtest.h>

namespace qv::strings {
namespace {

TEST(StringsTest, TrimAsciiSpaceKeepsUnicodeSpaceThatTrimRemoves) {
    struct Case {
        std::string_view text;
        std::string_view ascii;
        std::string_view unicode;
    };
    // In the last two cases, multi-byte sequences sit at both ends: trimAsciiSpace must keep them
    // and trim must strip them.
    const Case cases[] = {
        {"", "", ""},
        {" \t\n\r\f\v", "", ""},
        {"\v a b\f", "a b", "a b"},
        {"\xc2\xa0id\xc2\xa0", "\xc2\xa0id\xc2\xa0", "id"},
        {"\xe3\x80\x80x\xe2\x80\xaf", "\xe3\x80\x80x\xe2\x80\xaf", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimAsciiSpace(c.text), c.ascii) << c.text;
        EXPECT_EQ(trim(c.text), c.unicode) << c.text;
    }
}

TEST(StringsTest, CaseFoldingTouchesOnlyAsciiLettersSoUtf8PassesIntact) {
    EXPECT_EQ(toLower("Cricut_VINYL \xc3\x89"), "cricut_vinyl \xc3\x89");
    EXPECT_EQ(toUpper("r2000 \xc3\xa9"), "R2000 \xc3\xa9");
    EXPECT_EQ(split(",a,,b c,", ", "), (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(StringsTest, TopLevelSplitLeavesFunctionsAndQuotesWhole) {
    using Pieces = std::vector<std::string_view>;
    // The comma inside "rgb(...)" and the one inside the quotes are skipped, the space before
    // "red" stays, and ",," yields an empty piece.
    EXPECT_EQ(splitTopLevel("rgb(1,2,3), red,,'a,b'", ','), (Pieces{"rgb(1,2,3)", " red", "", "'a,b'"}));
    EXPECT_EQ(splitTopLevel("a:url(x;y);b", ';'), (Pieces{"a:url(x;y)", "b"}));
    // Empty input gives one empty piece, not an empty list.
    EXPECT_EQ(splitTopLevel("", ','), (Pieces{""}));
}

}  // namespace
}  // namespace qv::strings
