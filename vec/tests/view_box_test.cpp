/*
 * Checks insert_view_box against hand-written strings. The attribute goes only into the first <svg
 * start tag, just before its '>', and carries the given width and height. A start tag that already
 * names viewBox in any letter case comes back unchanged. So do an uppercase SVG tag, a tag with no
 * closing '>' and text without markup. A second test shows the largest 32-bit width printed in
 * full.
 */
#include "vec/view_box.h"

#include <gtest/gtest.h>

namespace {

// The second case nests one svg inside another, so only the outer start tag may gain the
// attribute.
TEST(ViewBox, AddedToTheFirstSvgStartTagOnly) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"<svg width=\"2\" height=\"3\">", "<svg width=\"2\" height=\"3\" viewBox=\"0 0 2 3\">"},
        {"<?xml version=\"1.0\"?>\n<!-- Generator -->\n<svg a=\"1\"><svg b=\"2\"></svg></svg>",
         "<?xml version=\"1.0\"?>\n<!-- Generator -->\n<svg a=\"1\" viewBox=\"0 0 2 3\"><svg "
         "b=\"2\"></svg></svg>"},
        // a view box further down does not belong to the start tag
        {"<svg w=\"1\"><g viewBox=\"0 0 9 9\"/></svg>",
         "<svg w=\"1\" viewBox=\"0 0 2 3\"><g viewBox=\"0 0 9 9\"/></svg>"},
        {"<svg viewBox=\"1 1 5 5\">", "<svg viewBox=\"1 1 5 5\">"},
        {"<svg VIEWBOX=\"1 1 5 5\">", "<svg VIEWBOX=\"1 1 5 5\">"},
        {"<svg viewbox=\"1 1 5 5\">", "<svg viewbox=\"1 1 5 5\">"},
        {"<SVG width=\"2\">", "<SVG width=\"2\">"},  // the tag search is case-sensitive
        {"<svg width=\"2\"", "<svg width=\"2\""},
        {"no markup", "no markup"},
    };
    for (const Case& c : cases) EXPECT_EQ(qv::vec::insert_view_box(c.input, 2, 3), c.expected);
}

TEST(ViewBox, WritesTheFullUnsignedRange) {
    // 4294967295 is the largest uint32_t and must print as an unsigned decimal; a height of 0 is
    // written as is.
    EXPECT_EQ(qv::vec::insert_view_box("<svg>", 4294967295u, 0), "<svg viewBox=\"0 0 4294967295 0\">");
}

}  // namespace
