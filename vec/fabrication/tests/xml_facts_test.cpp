/*
 * Checks the fabrication XML readers on small hand-written inputs. It covers view box number
 * parsing, the visible-element counts and copied text markup from normalize_parse_xml, its refusal
 * of DTDs and malformed text, and the drawable kinds and layer ids from svg_dom_collect_drawables.
 */
#include <gtest/gtest.h>

#include "vec/fabrication/xml_facts.h"

namespace qv::fabrication {
namespace {

TEST(ViewBoxNumbers, AcceptsFourFiniteNumbersWithPositiveSize) {
    struct Case {
        const char* text;
        std::optional<ViewBox> expected;
    };
    // Per these cases, a word such as abc or 0x64 is passed over, while inf refuses the whole text
    // even after four good numbers; fewer than four numbers, a zero side or empty text yields
    // nothing.
    const Case cases[] = {
        {"0 0 100 50", ViewBox{0, 0, 100, 50}},   {"0,0,100,50", ViewBox{0, 0, 100, 50}},
        {"0 0 abc 100 50", ViewBox{0, 0, 100, 50}}, {" -5\t2.5 , 10 20 ", ViewBox{-5, 2.5, 10, 20}},
        {"0 0 100", std::nullopt},                 {"0 0 0 50", std::nullopt},
        {"0 0 100 50 inf", std::nullopt},          {"", std::nullopt},
        // A no-break space and an ideographic space separate like blanks; hexadecimal is no number.
        {"0\u00a00 100\u300050", ViewBox{0, 0, 100, 50}}, {"0 0 0x64 100 50", ViewBox{0, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        const auto got = parse_viewbox_numbers(c.text);
        // ASSERT ends the test at the first case whose presence differs, so the dereferences below
        // never meet an empty expectation.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->x, c.expected->x);
            EXPECT_EQ(got->y, c.expected->y);
            EXPECT_EQ(got->width, c.expected->width);
            EXPECT_EQ(got->height, c.expected->height);
        }
    }
}

// Traced counts: the use under display " NONE " is hidden after trimming and lowering case, but
// the one under style display:none counts because only the display attribute is read. Visibility
// collapse does not hide, so one image counts. The defs text is skipped and the symbol text
// counts, giving two. The commented text must not scan as a tag, or ranges and text elements would
// no longer pair up and no source would be copied.
TEST(XmlFacts, CountsVisibleElementsAndCopiesTextMarkup) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"10 0 100 50\">"
        "<defs><text id=\"hidden-def\">d</text><image/></defs>"
        "<!-- <text>not an element</text> -->"
        "<g display=\" NONE \"><use/><text>gone</text></g>"
        "<g style=\"display:none\"><use xlink:href=\"#x\"/></g>"
        "<g visibility=\"collapse\"><image/></g>"
        "<text x=\"1\" y=\"2\">A <tspan>b</tspan></text>"
        "<symbol><text/></symbol></svg>";
    const ParsedXml parsed = normalize_parse_xml(svg);
    const SvgXmlFacts& f = parsed.facts;
    ASSERT_TRUE(f.view_box);
    EXPECT_TRUE(f.view_box_offset);
    EXPECT_EQ(f.use_count, 1u);
    EXPECT_EQ(f.image_count, 1u);
    EXPECT_EQ(f.text_count, 2u);
    ASSERT_EQ(f.text_sources.size(), 2u);
    EXPECT_EQ(f.text_sources[0], "<text x=\"1\" y=\"2\">A <tspan>b</tspan></text>");
    EXPECT_EQ(f.text_sources[1], "<text/>");
}

TEST(XmlFacts, RefusesDocumentTypeAndMalformedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"<!DOCTYPE svg [<!ENTITY a \"b\">]><svg xmlns=\"http://www.w3.org/2000/svg\"/>",
         "SVG XML parse failed: XML with DTD detected"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>", "SVG XML parse failed: "},
    };
    for (const auto& [text, message] : cases) {
        try {
            normalize_parse_xml(text);
            ADD_FAILURE() << text;
        } catch (const XmlFactsError& e) {
            // rfind at 0 checks only the prefix, since the parser's own message follows it.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

// The " layer " id comes back trimmed, "empty" holds no drawable, "off" is hidden, and the defs
// path and style are skipped.
TEST(Drawables, CollectsKindsAndLayersOfVisibleDrawables) {
    const auto xml = XMLDocument::parse(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\" layer \"><rect/></g><g id=\"empty\"><g/></g>"
        "<g id=\"off\" display=\"none\"><circle/></g><defs><path/></defs><style/></svg>");
    std::set<std::string> kinds, layers;
    EXPECT_TRUE(svg_dom_collect_drawables(xml.root(), kinds, layers));
    EXPECT_EQ(kinds, (std::set<std::string>{"rect"}));
    EXPECT_EQ(layers, (std::set<std::string>{"layer"}));
}

}  // namespace
}  // namespace qv::fabrication
