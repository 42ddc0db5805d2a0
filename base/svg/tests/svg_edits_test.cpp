/*
 * Runs applySVGEdits on small documents and compares the whole output string. The cases cover
 * reserialisation alone, layer hiding, background insertion and stripping, colour overrides, text
 * and font overrides, reverting retyped text and when the palette step runs. Each field of
 * SVGEdits is set on its own or in small groups to pin one behaviour per test.
 */
#include "base/svg/svg_edit.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Shows the root as every edit serialises it, with the SVG namespace added, so expected strings
// are built with wrapped.
const std::string kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\">";

std::string edit(const std::string& body, const SVGEdit::SVGEdits& edits) {
    return SVGEdit::applySVGEdits(kOpen + body + "</svg>", edits);
}

std::string wrapped(const std::string& body) { return kOpen + body + "</svg>"; }

// Lets a case set one field inline while the rest keep their defaults.
template <typename Setter>
SVGEdit::SVGEdits editsWith(Setter set) {
    SVGEdit::SVGEdits edits;
    set(edits);
    return edits;
}

TEST(SVGEdits, NoEditsOnlyReserialiseTheRoot) {
    // The prolog, doctype, comments and trailing processing instructions are dropped, and an empty
    // group becomes self-closing. A root of another name comes back exactly as given, and an
    // unclosed root throws.
    EXPECT_EQ(SVGEdit::applySVGEdits("<?xml version=\"1.0\"?><!DOCTYPE svg><!-- c --><svg><g></g></svg><?pi?>", {}),
              wrapped("<g/>"));
    EXPECT_EQ(SVGEdit::applySVGEdits("<html><g/></html>", {}), "<html><g/></html>");
    EXPECT_THROW(SVGEdit::applySVGEdits("<svg>", {}), SVGRepairError);
}

TEST(SVGEdits, HidesAndShowsLayersByDisplayAttribute) {
    SVGEdit::SVGEdits hide;
    hide.hiddenLayers = {"logo", "nothing-here"};
    // Listed ids are hidden wherever they occur outside definitions, even where display="inline"
    // was set, and ids that match nothing are ignored. display="none" is removed from groups that
    // are not listed, but a display in style is left alone, which is why reapplying with no edits
    // shows every layer again.
    std::string hidden = edit("<g id=\"logo\"/><g><g id=\"logo\" display=\"inline\"/></g><defs><g id=\"logo\"/></defs>"
                              "<g id=\"other\" display=\"none\"/><g id=\"styled\" style=\"display:none\"/>",
                              hide);
    EXPECT_EQ(hidden, wrapped("<g id=\"logo\" display=\"none\"/><g><g id=\"logo\" display=\"none\"/></g>"
                              "<defs><g id=\"logo\"/></defs><g id=\"other\"/><g id=\"styled\" style=\"display:none\"/>"));
    EXPECT_EQ(SVGEdit::applySVGEdits(hidden, {}),
              wrapped("<g id=\"logo\"/><g><g id=\"logo\"/></g><defs><g id=\"logo\"/></defs><g id=\"other\"/>"
                      "<g id=\"styled\" style=\"display:none\"/>"));
}

TEST(SVGEdits, Background) {
    SVGEdit::SVGEdits add;
    add.stripBackground = false;
    add.hiddenLayers = {"background"};
    std::string svg = "<svg viewBox=\"0 0 10 20\"><title>t</title><defs/><path d=\"M0 0\"/></svg>";
    // Without a background group, a white rect group sized to the view box with two decimals is
    // inserted after the title and definitions. Hiding "background" applies to that new group.
    EXPECT_EQ(SVGEdit::applySVGEdits(svg, add),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 20\"><title>t</title><defs/>"
              "<g id=\"background\" display=\"none\"><rect x=\"0.00\" y=\"0.00\" width=\"10.00\" height=\"20.00\" "
              "fill=\"#ffffff\"/></g><path d=\"M0 0\"/></svg>");
    // With no view box the rect covers the 1024 square.
    EXPECT_EQ(edit("<defs/>", editsWith([](SVGEdit::SVGEdits& e) { e.stripBackground = false; })),
              wrapped("<defs/><g id=\"background\"><rect x=\"0.00\" y=\"0.00\" width=\"1024.00\" height=\"1024.00\" "
                      "fill=\"#ffffff\"/></g>"));
    // Existing ids "Background" and "bg" count as a background, so nothing is added.
    for (const char* existing : {"<g id=\"Background\"/>", "<g id=\"bg\"/>"}) {
        EXPECT_EQ(edit(existing, editsWith([](SVGEdit::SVGEdits& e) { e.stripBackground = false; })), wrapped(existing));
    }
    EXPECT_EQ(edit("<rect width=\"1024\" height=\"1024\" fill=\"#fff\"/><path d=\"M1 1\"/>", editsWith([](SVGEdit::SVGEdits& e) { e.stripBackground = true; })),
              wrapped("<path d=\"M1 1\"/>"));
}

TEST(SVGEdits, ColourOverridesRecolourHexPaintsOutsideBackups) {
    SVGEdit::SVGEdits edits;
    // Keys and values are compared as normalised hex. "red" is not hex, so #111 is left alone, and
    // a key that is not hex is skipped. Mapping #222 onto the same colour leaves "#222" as
    // written. Only paint attributes outside backup groups change, including stops in definitions,
    // while style values stay.
    edits.colorOverrides = {{"#FFF", "#000"}, {"#111", "red"}, {"#222", "#222222"}, {"blue", "#333"}};
    EXPECT_EQ(edit("<path fill=\"#ffffff\" stroke=\"#FFFFFF\"/><defs><stop stop-color=\"#fff\"/></defs>"
                   "<path fill=\"#111\" stroke=\"#222\" style=\"fill:#fff\"/><path fill=\"blue\"/>"
                   "<g data-retype-backup=\"true\"><path fill=\"#fff\"/></g>",
                   edits),
              wrapped("<path fill=\"#000000\" stroke=\"#000000\"/><defs><stop stop-color=\"#000000\"/></defs>"
                      "<path fill=\"#111\" stroke=\"#222\" style=\"fill:#fff\"/><path fill=\"blue\"/>"
                      "<g data-retype-backup=\"true\"><path fill=\"#fff\"/></g>"));
}

TEST(SVGEdits, TextOverridesReplaceAllVisibleText) {
    SVGEdit::SVGEdits edits;
    // Indices count text elements in order, and one beyond the last is ignored. A tspan carrying
    // attributes keeps them and takes the new text, while tspans without attributes collapse to
    // plain text. An empty override empties the element and its data-ocr. Spaces are kept, and
    // comments and child elements go.
    edits.textOverrides = {{0, "Sum"}, {1, "flat"}, {2, ""}, {3, " kept "}, {9, "nobody"}};
    EXPECT_EQ(edit("<text>Total: <tspan x=\"1\">12</tspan> units</text>"
                   "<text>a<tspan>b</tspan><tspan>c</tspan></text>"
                   "<text data-ocr=\"old\">gone</text>"
                   "<text><!--c-->x<g/></text>",
                   edits),
              wrapped("<text><tspan x=\"1\">Sum</tspan></text><text>flat</text><text data-ocr=\"\"/>"
                      "<text> kept </text>"));
}

TEST(SVGEdits, FontFamilyAndWeightOverrides) {
    SVGEdit::SVGEdits edits;
    // The family is trimmed, and a blank one is ignored. It is removed from style and set on the
    // text and on tspans that already had a font-family or a style, but not on a bare tspan. A
    // tspan's own style weight of 200 survives the override.
    edits.fontOverrides = {{0, "  Inter  "}, {1, "   "}};
    edits.fontWeightOverrides = {{0, "700"}};
    EXPECT_EQ(edit("<text style=\"font-family: Old; fill:red\" font-weight=\"300\">"
                   "<tspan font-family=\"A\">a</tspan><tspan style=\"font-weight:200\">b</tspan><tspan>c</tspan></text>"
                   "<text font-family=\"Keep\">x</text>",
                   edits),
              wrapped("<text style=\"fill: red\" font-weight=\"700\" font-family=\"Inter\">"
                      "<tspan font-family=\"Inter\">a</tspan><tspan style=\"font-weight: 200\" font-family=\"Inter\">b</tspan>"
                      "<tspan>c</tspan></text><text font-family=\"Keep\">x</text>"));
}

TEST(SVGEdits, RevertingRetypedTextRestoresItsGlyphs) {
    // Text indices skip definitions and backup groups, so "one" is 1, the retyped text is 2 and
    // "three" is 3.
    std::string body = "<text>zero</text><defs><text>skipped</text></defs>"
                       "<g data-retype-backup=\"true\" id=\"retype-orig-x\"><text>not counted</text></g>"
                       "<text>one</text>"
                       "<g><text id=\"retype-text-7\">seven</text><rect/></g>"
                       "<g id=\"retype-orig-7\" data-retype-backup=\"true\" data-retype-for=\"retype-text-7\">"
                       "<path d=\"M0 0\"/>gap<path d=\"M1 1\"/></g>"
                       "<text>three</text>";
    SVGEdit::SVGEdits edits;
    // Index 1 has no backup and stays as it is. Index 2 is replaced in place by its backup's
    // elements, the stray "gap" text is dropped, the backup group is removed and its text override
    // is ignored.
    edits.revertRetypeIndices = {1, 2};
    edits.textOverrides = {{2, "ignored"}, {3, "THREE"}};
    EXPECT_EQ(edit(body, edits),
              wrapped("<text>zero</text><defs><text>skipped</text></defs>"
                      "<g data-retype-backup=\"true\" id=\"retype-orig-x\"><text>not counted</text></g>"
                      "<text>one</text><g><path d=\"M0 0\"/><path d=\"M1 1\"/><rect/></g><text>THREE</text>"));
}

TEST(SVGEdits, PaletteRunsOnlyWhenAskedFor) {
    // An empty target palette changes nothing, while CSS variables alone run the palette step,
    // which normalises the hex inside the fallback.
    EXPECT_EQ(edit("<path fill=\"#ABC\"/>", editsWith([](SVGEdit::SVGEdits& e) { e.targetPalette = std::vector<std::string>{}; })),
              wrapped("<path fill=\"#ABC\"/>"));
    EXPECT_EQ(edit("<path fill=\"#ABC\"/>", editsWith([](SVGEdit::SVGEdits& e) { e.useCSSVars = true; })),
              wrapped("<path fill=\"var(--brand-color-1, #aabbcc)\"/>"));
}

} // namespace
} // namespace qv
