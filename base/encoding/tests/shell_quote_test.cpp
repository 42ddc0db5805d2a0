/*
 * Checks single quoting on an empty word, a space, an apostrophe, and command, backquote and
 * variable syntax, all of which must stay literal inside the quotes.
 */
#include <gtest/gtest.h>

#include "base/encoding/shell_quote.h"

namespace qv {
namespace {

TEST(ShellTextTest, QuotesEveryWordSoNothingInItExpands) {
    EXPECT_EQ(ShellText::singleQuoted(""), "''");
    EXPECT_EQ(ShellText::singleQuoted("/tmp/a b"), "'/tmp/a b'");
    EXPECT_EQ(ShellText::singleQuoted("it's"), "'it'\\''s'");
    EXPECT_EQ(ShellText::singleQuoted("$(touch x)`id`\"$HOME\""), "'$(touch x)`id`\"$HOME\"'");
}

}  // namespace
}  // namespace qv
