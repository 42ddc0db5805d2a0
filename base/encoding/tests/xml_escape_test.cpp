/*
 * Checks that the four markup characters become entities while apostrophes and UTF-8 bytes pass
 * through, and that an existing entity is escaped again.
 */
#include <gtest/gtest.h>

#include "base/encoding/xml_escape.h"

namespace qv {
namespace {

TEST(XmlTextTest, EscapesMarkupCharactersAndKeepsTheRest) {
    EXPECT_EQ(XmlText::escapeAttribute(""), "");
    EXPECT_EQ(XmlText::escapeAttribute("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    EXPECT_EQ(XmlText::escapeAttribute("&amp;"), "&amp;amp;");
    EXPECT_EQ(XmlText::escapeAttribute("caf\xc3\xa9"), "caf\xc3\xa9");
}

}  // namespace
}  // namespace qv
