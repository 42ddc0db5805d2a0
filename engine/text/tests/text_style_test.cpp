/*
 * Checks how SVG text styling is resolved. mergeStyle folds a text element's attributes and style
 * declarations over an inherited style, and collectSegments walks the element's children into
 * inline segments that carry text, style and tspan positioning. Each case parses a tiny document
 * with XMLDocument and feeds its root to these functions, using an empty inherited style unless
 * one is given. Paint and opacity values stay raw strings, while font and layout values are parsed
 * and fall back to the inherited value when they are not understood.
 */
#include <gtest/gtest.h>

#include "base/svg/xml_document.h"
#include "engine/text/text_style.h"

namespace qv::TextOutliner {
namespace {

// Wraps the attributes in a lone <text> element, so each case parses to a document whose root is
// the element under test.
InheritedTextStyle styleOf(const std::string& attributes, const InheritedTextStyle& inherited = {}) {
    const XMLDocument document = XMLDocument::parse("<text " + attributes + "/>");
    return mergeStyle(document.root(), inherited);
}

TEST(TextStyleTest, StyleDeclarationsWinOverAttributes) {
    // A style declaration beats the fill attribute. An empty declaration does not count, so the
    // attribute shows through, and a whitespace-only attribute leaves fill unset.
    EXPECT_EQ(styleOf("fill='red' style='fill: blue'").fill, "blue");
    EXPECT_EQ(styleOf("fill='red' style='fill:'").fill, "red");
    EXPECT_EQ(styleOf("fill='  '").fill, std::nullopt);
    InheritedTextStyle inherited;
    inherited.fill = "green";
    inherited.fontFamily = "Liberation Serif";
    // An element that sets no fill keeps the inherited green.
    EXPECT_EQ(styleOf("stroke='#123'", inherited).fill, "green");
    // Paint and opacity values are kept verbatim, including the leading-dot .5 and the quoted
    // family list.
    const InheritedTextStyle raw = styleOf(
        "stroke='#123' stroke-width='2' opacity='.5' fill-opacity='0.25' stroke-opacity='1' "
        "font-family=\"'Liberation Sans', serif\"");
    EXPECT_EQ(raw.stroke, "#123");
    EXPECT_EQ(raw.strokeWidth, "2");
    EXPECT_EQ(raw.opacity, ".5");
    EXPECT_EQ(raw.fillOpacity, "0.25");
    EXPECT_EQ(raw.strokeOpacity, "1");
    EXPECT_EQ(raw.fontFamily, "'Liberation Sans', serif");
}

TEST(TextStyleTest, FontAndLayoutPropertiesCascade) {
    InheritedTextStyle inherited;
    inherited.fontSize = 20;
    inherited.fontWeight = 300;
    inherited.isItalic = true;
    inherited.textAnchor = "end";
    inherited.dominantBaseline = "hanging";
    inherited.letterSpacing = 1.5;
    struct Case {
        const char* attributes;
        double size;
        int weight;
        bool italic;
        const char* anchor;
        const char* baseline;
        double spacing;
    };
    // Sizes: 12pt is 12 x 96 / 72 = 16 and 1in is 96, while em, percent, zero and negative sizes
    // keep the inherited 20. Weights: bold is 700 and numbers pass, but bolder keeps 300. Style:
    // normal and the unknown slanted both turn italic off. Anchors are case-folded, and the
    // unknown center keeps end. alignment-baseline applies only without dominant-baseline, and
    // even an unknown dominant value is kept. Letter spacing: normal is 0, em keeps 1.5 and
    // negatives pass.
    const Case cases[] = {
        {"", 20, 300, true, "end", "hanging", 1.5},
        {"font-size='12pt'", 16, 300, true, "end", "hanging", 1.5},
        {"font-size='2em'", 20, 300, true, "end", "hanging", 1.5},
        {"font-size='150%'", 20, 300, true, "end", "hanging", 1.5},
        {"font-size='0'", 20, 300, true, "end", "hanging", 1.5},
        {"font-size='-3'", 20, 300, true, "end", "hanging", 1.5},
        {"style='font-size: 1in'", 96, 300, true, "end", "hanging", 1.5},
        {"font-weight='bold'", 20, 700, true, "end", "hanging", 1.5},
        {"font-weight='650'", 20, 650, true, "end", "hanging", 1.5},
        {"font-weight='bolder'", 20, 300, true, "end", "hanging", 1.5},
        {"font-style='oblique'", 20, 300, true, "end", "hanging", 1.5},
        {"font-style='normal'", 20, 300, false, "end", "hanging", 1.5},
        {"font-style='slanted'", 20, 300, false, "end", "hanging", 1.5},
        {"text-anchor='MIDDLE'", 20, 300, true, "middle", "hanging", 1.5},
        {"text-anchor='center'", 20, 300, true, "end", "hanging", 1.5},
        {"alignment-baseline='central'", 20, 300, true, "end", "central", 1.5},
        {"dominant-baseline='Ideographic' alignment-baseline='central'", 20, 300, true, "end", "ideographic", 1.5},
        {"dominant-baseline='whatever'", 20, 300, true, "end", "whatever", 1.5},
        {"letter-spacing='normal'", 20, 300, true, "end", "hanging", 0},
        {"letter-spacing='0.1em'", 20, 300, true, "end", "hanging", 1.5},
        {"letter-spacing='-1'", 20, 300, true, "end", "hanging", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const InheritedTextStyle style = styleOf(c.attributes, inherited);
        EXPECT_DOUBLE_EQ(style.fontSize, c.size);
        EXPECT_EQ(style.fontWeight, c.weight);
        EXPECT_EQ(style.isItalic, c.italic);
        EXPECT_EQ(style.textAnchor, c.anchor);
        EXPECT_EQ(style.dominantBaseline, c.baseline);
        EXPECT_DOUBLE_EQ(style.letterSpacing, c.spacing);
    }
    // A default-constructed style starts at size 16 with baseline auto, and merging an element
    // without attributes over it keeps auto.
    const InheritedTextStyle start;
    EXPECT_DOUBLE_EQ(start.fontSize, 16);
    EXPECT_EQ(start.dominantBaseline, "auto");
    EXPECT_EQ(styleOf("").dominantBaseline, "auto");
}

// The root element serves both as the style source and as the container whose children are
// collected.
std::vector<InlineSegment> segmentsOf(const std::string& text) {
    const XMLDocument document = XMLDocument::parse(text);
    return collectSegments(document.root(), mergeStyle(document.root(), {}));
}

TEST(TextStyleTest, SegmentsCollapseWhitespaceAndTrimTheEnds) {
    // Runs of spaces, tabs and newlines become single spaces, and the ends of the whole text are
    // trimmed.
    const auto single = segmentsOf("<text>  Hello\n\t world  </text>");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].text, "Hello world");
    // The bare collapse function keeps a trailing space; trimming happens only when segments are
    // collected.
    EXPECT_EQ(collapseSVGWhitespace("a\r\n\t\tb   c  "), "a b c ");

    // The <a> and <textPath> children contribute nothing. The spaces inside and between the
    // remaining pieces survive, trimmed only at the text's outer ends.
    const auto spans = segmentsOf("<text> A <tspan fill='red'> B </tspan><a>skipped</a><textPath>no</textPath> C </text>");
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].text, "A ");
    EXPECT_EQ(spans[1].text, " B ");
    EXPECT_EQ(spans[1].style.fill, "red");
    EXPECT_EQ(spans[2].text, " C");
    // With the textPath skipped only whitespace remains, and it trims to nothing, so no segment is
    // produced.
    EXPECT_TRUE(segmentsOf("<text><textPath>no</textPath>  </text>").empty());
    // The text's own position is the outliner's business, not its first segment's.
    const auto own = segmentsOf("<text x='5' dy='3'>A</text>");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].hasExplicitPosition);
    EXPECT_EQ(own[0].dy, 0);
}

TEST(TextStyleTest, TspansHandTheirPositionToTheirFirstSegment) {
    struct Case {
        const char* text;
        std::optional<double> x, y;
        double dx, dy;
        bool explicitPosition;
    };
    // Rows: x takes the first number of a list. A dx or dy of half a millionth counts as zero and
    // marks no position. Nested dx values add up, 2 + 3 = 5. Once an outer tspan sets x, the inner
    // dx of 4 is not added and the outer dx and dy are kept. A comma list gives dy its first
    // value, and unparsable x and dx are ignored.
    const Case cases[] = {
        {"<text>a<tspan x='10 20 30'>b</tspan></text>", 10, std::nullopt, 0, 0, true},
        {"<text>a<tspan y='7'>b</tspan></text>", std::nullopt, 7, 0, 0, true},
        {"<text>a<tspan dx='0.0000005' dy='-0.0000005'>b</tspan></text>", std::nullopt, std::nullopt, 0, 0, false},
        {"<text>a<tspan dx='2'><tspan dx='3'>b</tspan></tspan></text>", std::nullopt, std::nullopt, 5, 0, false},
        {"<text>a<tspan x='1'><tspan dx='4'>b</tspan></tspan></text>", 1, std::nullopt, 0, 0, true},
        {"<text>a<tspan x='1' dx='2' dy='6'><tspan dx='4'>b</tspan></tspan></text>", 1, std::nullopt, 2, 6, true},
        {"<text>a<tspan dy='5, 9'>b</tspan></text>", std::nullopt, std::nullopt, 0, 5, false},
        {"<text>a<tspan x='oops' dx='x'>b</tspan></text>", std::nullopt, std::nullopt, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto segments = segmentsOf(c.text);
        // Segment 0 is the plain a; only the tspan's segment is checked.
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[1].explicitX, c.x);
        EXPECT_EQ(segments[1].explicitY, c.y);
        EXPECT_DOUBLE_EQ(segments[1].dx, c.dx);
        EXPECT_DOUBLE_EQ(segments[1].dy, c.dy);
        EXPECT_EQ(segments[1].hasExplicitPosition, c.explicitPosition);
    }
    // A position only lands on a segment the tspan produced.
    const auto later = segmentsOf("<text>a<tspan x='9'></tspan>b</text>");
    // The empty tspan yields no segment, so a and b are the only two and b carries no position.
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1].text, "b");
    EXPECT_FALSE(later[1].hasExplicitPosition);
}

}  // namespace
}  // namespace qv::TextOutliner
