// Live text carried into the rebuilt documents (cut-ready, the journal figure): it must open in
// strict readers, which refuse an undeclared prefix, find what it refers to, and look as it did,
// though its ancestors and the source's style sheets stay behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preset_test_support.h"
#include "strict_xml.h"
#include "vec/fabrication/cut_ready.h"
#include "vec/fabrication/presets.h"
#include "vec/svgdoc/source_tree.h"
#include "vec/svgdoc/style.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;
using namespace qv::fabrication::testing;

// Shared root for the first three cases. The xlink, sodipodi and inkscape prefixes are declared
// only here, so carried descendants need the rebuilt document to declare whichever prefix they
// use.
const std::string kDrawingEditorRoot =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' width='200' height='100'>";

// One input document together with the substrings its cut-ready rebuild must contain. name labels
// failure messages.
struct CarriedCase {
    const char* name;
    std::string svg;
    std::vector<std::string> expected;  // pieces the rebuilt document must hold
};

// Each case breaks the carried text's link to its context in a different way: root-declared
// prefixed attributes, a textPath reached through xlink:href into defs, a gradient chaining to
// another gradient, prefixed SVG elements, and a prefix declared on the text itself. Pieces in
// double quotes are declarations the output writes. Pieces in single quotes are carried markup
// copied as written.
std::vector<CarriedCase> carried_cases() {
    return {
        {"line tspans of a drawing editor",
         kDrawingEditorRoot + "<g inkscape:label='Layer 1' inkscape:groupmode='layer'><text x='10' y='20' "
                              "xml:space='preserve'><tspan sodipodi:role='line' x='10' y='20'>One</tspan>"
                              "<tspan sodipodi:role='line' x='10' y='40'>Two</tspan></text></g></svg>",
         {"xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\"", "sodipodi:role='line'"}},
        {"text on a path in defs",
         kDrawingEditorRoot + "<defs><path id='curve' d='M10 80 Q100 0 190 80'/></defs>"
                              "<text><textPath xlink:href='#curve'>Around</textPath></text></svg>",
         {"<defs><path id=\"curve\"", "xmlns:xlink=\"http://www.w3.org/1999/xlink\"", "Around"}},
        {"a gradient fill and its stops' own gradient",
         kDrawingEditorRoot + "<defs><linearGradient id='stops'><stop offset='0' stop-color='#f00'/></linearGradient>"
                              "<linearGradient id='paint' xlink:href='#stops'/></defs>"
                              "<text x='5' y='50' fill='url(#paint)'>Shaded</text></svg>",
         {"id=\"paint\" xlink:href=\"#stops\"", "<linearGradient id=\"stops\"><stop"}},
        {"prefixed SVG elements",
         "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='100' height='100'>"
         "<svg:text x='5' y='50'>Prefixed<svg:tspan dx='2'>!</svg:tspan></svg:text></svg:svg>",
         {"<svg:text xmlns:svg=\"http://www.w3.org/2000/svg\""}},
        {"a prefix declared on the text itself",
         "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
         "<text xmlns:my='urn:example' my:note='kept' x='5' y='50'>Own</text></svg>",
         {"<text xmlns:my='urn:example' my:note='kept'"}},
    };
}

// The input must pass the strict check first, and the ASSERT stops the test so a broken fixture is
// not blamed on the output. Then the cut-ready result must pass and hold every expected piece.
TEST(CarriedText, OpensInStrictReadersWithWhatItRefersTo) {
    for (const auto& c : carried_cases()) {
        ASSERT_EQ(strict_xml_problems(c.svg), "") << c.name;
        const std::string cut = fabrication_prepare_cut_ready(c.svg, {});
        EXPECT_EQ(strict_xml_problems(cut), "") << c.name << "\n" << cut;
        for (const auto& piece : c.expected) EXPECT_THAT(cut, HasSubstr(piece)) << c.name;

        // The journal preset's preview must be byte-identical to its archived journal_editable.svg
        // entry and must also pass the strict check.
        const PresetBundle journal = presets_apply(c.svg, spec_for("journal_patent"));
        EXPECT_EQ(journal.preview_svg, archive_entry(journal, "journal_editable.svg")) << c.name;
        EXPECT_EQ(strict_xml_problems(journal.preview_svg), "") << c.name;
    }
}

// Only the first case is used, whose text depends on root-declared prefixes. Every preset's
// preview and each bundled file ending in .svg is checked, and other files are not.
TEST(CarriedText, EveryPresetsSvgFilesOpenInStrictReaders) {
    const std::string svg = carried_cases().front().svg;
    for (const char* id : {"cricut_vinyl", "lightburn_laser", "screenprint_dtf", "embroidery_prep", "journal_patent"}) {
        const PresetBundle bundle = presets_apply(svg, spec_for(id));
        EXPECT_EQ(strict_xml_problems(bundle.preview_svg), "") << id;
        for (const auto& file : bundle.files)
            if (file.ends_with(".svg")) EXPECT_EQ(strict_xml_problems(archive_entry(bundle, file)), "") << id << " " << file;
    }
}

// The textPath follows a drawn path rather than one in defs. The id must appear exactly once, and
// no defs may appear, so the reference is met by the rebuilt shape and not by a second copy.
TEST(CarriedText, AReferenceToADrawnPathIsNotCarriedTwice) {
    const std::string svg = kDrawingEditorRoot + "<path id='curve' d='M10 80 Q100 0 190 80' fill='none' stroke='#000'/>"
                                                 "<text><textPath xlink:href='#curve'>On it</textPath></text></svg>";
    const std::string cut = fabrication_prepare_cut_ready(svg, {});
    EXPECT_EQ(strict_xml_problems(cut), "");
    // the drawn path is rebuilt as a shape under its own id, which the text path then follows
    const auto first = cut.find("id=\"curve\"");
    ASSERT_NE(first, std::string::npos);
    // Searching again from one past the first hit finds a second id="curve" only if the path was
    // carried twice.
    EXPECT_EQ(cut.find("id=\"curve\"", first + 1), std::string::npos);
    EXPECT_EQ(cut.find("<defs>"), std::string::npos);
}

// The computed style of each text and text span of a document, in document order.
std::vector<svgdoc::ComputedStyle> text_styles(const std::string& svg) {
    const svgdoc::SourceTree tree = svgdoc::SourceTree::parse(svg);
    const svgdoc::StyleResolver resolver(tree);
    std::vector<svgdoc::ComputedStyle> styles;
    // The lambda receives itself as an argument so it can recurse. Each element's style is
    // computed from its parent's computed style, so inherited properties flow down, and only text
    // and tspan results are recorded, in pre-order.
    const auto walk = [&](const auto& self, const svgdoc::SourceElement& element, const svgdoc::ComputedStyle& parent) -> void {
        const svgdoc::ComputedStyle own = resolver.compute(element, parent, 96);
        if (element.name == "text" || element.name == "tspan") styles.push_back(own);
        for (const auto* child : element.childElements()) self(self, *child, own);
    };
    // The root starts from a default-constructed style as its parent.
    walk(walk, tree.root(), svgdoc::ComputedStyle{});
    return styles;
}

// The texts inherit fill, font size and family from a group and take fill, size and weight from a
// style element, and neither the group nor the style element is carried. Both the cut-ready output
// and the journal preview are re-parsed and compared with the source index by index. This requires
// the same number and order of text and tspan elements.
TEST(CarriedText, KeepsTheLooksItInheritedAndTookFromStyleSheets) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
        "<style>.label{fill:#ff0000;font-size:20px} .strong{font-weight:bold}</style>"
        "<g fill='#00ff00' font-size='30' font-family='DejaVu Serif'>"
        "<text class='label' x='5' y='40'>A<tspan class='strong'>B</tspan></text>"
        "<text x='5' y='80' font-size='0.5em' style='letter-spacing:1px'>C</text></g></svg>";
    const std::vector<svgdoc::ComputedStyle> source = text_styles(svg);
    const std::string cut = fabrication_prepare_cut_ready(svg, {});
    const std::string journal = presets_apply(svg, spec_for("journal_patent")).preview_svg;
    for (const std::string* out : {&cut, &journal}) {
        EXPECT_EQ(strict_xml_problems(*out), "") << *out;
        const std::vector<svgdoc::ComputedStyle> carried = text_styles(*out);
        // ASSERT on the size so the index loop below never reads past the end of carried.
        ASSERT_EQ(carried.size(), source.size()) << *out;
        for (std::size_t i = 0; i < source.size(); ++i) {
            EXPECT_DOUBLE_EQ(carried[i].fontSize, source[i].fontSize) << i;
            for (const char* property : {"fill", "font-family", "font-weight", "letter-spacing"})
                EXPECT_EQ(carried[i].get(property), source[i].get(property)) << i << " " << property;
        }
    }
    // what the sources say for sure, so that equal looks are the right looks
    EXPECT_EQ(source[0].get("fill"), std::optional<std::string_view>("#ff0000"));
    // The class rule's 20px overrides the 30 inherited from the group.
    EXPECT_DOUBLE_EQ(source[0].fontSize, 20);
    EXPECT_EQ(source[1].get("font-weight"), std::optional<std::string_view>("bold"));
    // 0.5em of the inherited 30 gives 15, so em is resolved against the group's size.
    EXPECT_DOUBLE_EQ(source[2].fontSize, 15);
}

}  // namespace
}  // namespace qv::fabrication
