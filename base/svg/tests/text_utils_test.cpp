/*
 * Checks that trimAsciiSpace removes only ASCII white space, while trim also removes Unicode space
 * such as the no-break space.
 */
#include "base/svg/text_utils.h"

#include <gtest/gtest.h>

namespace qv::svgtext {
namespace {

TEST(TextUtilsTest, TrimAsciiSpaceKeepsUnicodeSpaceThatTrimRemoves) {
    struct Case {
        std::string_view text;
        std::string_view ascii;
        std::string_view unicode;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t\n\r\f\v", "", ""},
        {"\v a b\f", "a b", "a b"},
        {"\xc2\xa0id\xc2\xa0", "\xc2\xa0id\xc2\xa0", "id"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimAsciiSpace(c.text), c.ascii) << c.text;
        EXPECT_EQ(trim(c.text), c.unicode) << c.text;
    }
}

}  // namespace
}  // namespace qv::svgtext
