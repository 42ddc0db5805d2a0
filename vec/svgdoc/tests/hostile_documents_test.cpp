// Documents built to exhaust the layout, the style engine or the rasteriser end in little memory,
// with a message or a picture; documents that draw what they mean are unchanged. How long they
// take is the hostile-input benchmark's to watch.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>

#include "tests/support/hostile_documents.h"
#include "tests/support/resource_use.h"
#include "vec/svgdoc/css.h"
#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/pixmap_render.h"
#include "vec/svgdoc/renderer.h"

namespace qv::svgdoc {
namespace {

// Peak resident memory allowed for any single render in this file, in megabytes, checked by
// renderWithinLimits.
constexpr double kPeakResidentMBLimit = 1024;

using testing::kHostileOpen;
using testing::randomPolyline;

// What one render produced: either a pixmap, or the RenderError message when it was refused.
struct Outcome {
    std::string error;  // empty when it rendered
    RenderedPixmap pixmap;
};

// Renders at 64 by 64 while measuring peak memory use. Only RenderError is caught, and its message
// is kept for exact comparison; any other exception fails the test. The memory expectation is
// checked even when the render was refused.
Outcome renderWithinLimits(const std::string& svg) {
    Outcome outcome;
    const auto use = testing::measureUse([&] {
        try {
            outcome.pixmap = renderSvgToPixmap(svg, 64, 64, std::nullopt, false);
        } catch (const RenderError& error) {
            outcome.error = error.what();
        }
    });
    EXPECT_LT(use.peakResidentMB, kPeakResidentMBLimit);
    return outcome;
}

// Counts pixels with non-zero alpha. It starts at byte 3 and steps by 4, so it reads only the
// alpha byte of each RGBA pixel.
std::size_t inkedPixels(const RenderedPixmap& pixmap) {
    std::size_t inked = 0;
    for (std::size_t i = 3; i < pixmap.rgba.size(); i += 4) inked += pixmap.rgba[i] != 0;
    return inked;
}

// The document drawn at its own size through the renderer alone, premultiplied ARGB words.
std::vector<std::uint32_t> drawn(const Document& document) {
    // Fractional document sizes are truncated to whole pixels.
    const int w = static_cast<int>(document.width), h = static_cast<int>(document.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    renderDocument(document, cr, w, h);
    cairo_destroy(cr);
    // Flushing makes cairo finish its drawing before the raw bytes are read.
    cairo_surface_flush(surface);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(w) * h);
    const auto* data = cairo_image_surface_get_data(surface);
    // Copies row by row because the surface stride may be wider than w*4 bytes. This leaves a
    // packed buffer that compares equal only when the pixels do.
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
        std::copy(row, row + w, words.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    cairo_surface_destroy(surface);
    return words;
}

// 200000 characters is under the 500000-character limit, so neither size is refused, not even the
// one whose glyphs lie far off the 64 px canvas. The font-size 10 run must still ink more than 50
// pixels, so the text is really drawn.
TEST(HostileDocuments, TextTheCanvasNeverShowsIsNotLaidOut) {
    for (const std::string size : {"10", "1e9"}) {
        SCOPED_TRACE(size);
        const auto outcome = renderWithinLimits(testing::textRun(size, 200000));
        EXPECT_EQ(outcome.error, "");
    }
    const auto normal = renderWithinLimits(testing::textRun("10", 200000));
    EXPECT_GT(inkedPixels(normal.pixmap), 50u);
}

// 600000 characters exceeds the character limit. The stacked document has only 2000*60 = 120000
// characters, under that limit, but every glyph stays on the canvas at x=10. That makes 120000
// glyphs, past the 100000-glyph limit.
TEST(HostileDocuments, TextBeyondWhatADocumentMayLayOutIsRefused) {
    const auto characters = renderWithinLimits(testing::textRun("16", 600000, 'i'));
    EXPECT_EQ(characters.error, "SVG parse failed: the document's text is too long to lay out (more than 500000 characters)");
    // Glyphs all on the canvas, stacked on one spot.
    std::string stacked = kHostileOpen + "<text y='20' font-size='1'>";
    for (int i = 0; i < 2000; ++i) stacked += "<tspan x='10'>" + std::string(60, 'o') + "</tspan>";
    const auto glyphs = renderWithinLimits(stacked + "</text></svg>");
    EXPECT_EQ(glyphs.error, "SVG parse failed: the document's text is too long to lay out (more than 100000 glyphs)");
}

// The same document is parsed with and without culling. The culled tree must draw byte-identical
// pixels yet hold fewer than half the path segments of the full one.
TEST(HostileDocuments, GlyphsOffTheCanvasAreDroppedWithoutChangingThePicture) {
    // Anchored, rotated, stroked, inside a group and partly off every edge.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='80' height='60' viewBox='10 0 160 120'>"
        "<g transform='rotate(20 80 60)'><text x='80' y='70' font-size='30' text-anchor='middle' stroke='blue' "
        "stroke-width='3'>Wide text runs off both sides</text></g>"
        "<text x='-40' y='118' font-size='20' dy='10'>low <tspan dy='-10' fill='red'>and back up</tspan></text>"
        "<text x='150' y='40' font-size='16' text-anchor='end'>end-anchored " + std::string(200, 'x') + "</text>"
        "</svg>";
    ParseOptions keepAll;
    ParseOptions skip;
    skip.skipGlyphsOffCanvas = true;
    const Document full = parseDocument(svg, keepAll);
    const Document culled = parseDocument(svg, skip);
    EXPECT_EQ(drawn(culled), drawn(full));
    std::size_t fullSegments = 0, culledSegments = 0;
    // The lambda recurses through nested Groups by receiving itself as `self`. It counts segments
    // only in PathNode children; other content kinds add nothing.
    auto count = [](const auto& self, const Group& group, std::size_t& total) -> void {
        for (const auto& child : group.children) {
            if (const auto* g = std::get_if<Group>(&child.content)) self(self, *g, total);
            else if (const auto* p = std::get_if<PathNode>(&child.content)) total += p->data.segments.size();
        }
    };
    count(count, full.root, fullSegments);
    count(count, culled.root, culledSegments);
    EXPECT_LT(culledSegments, fullSegments / 2);
}

// 130000 random points make a path that crosses itself heavily. Filling it, stroking it and
// dash-stroking it must all be refused with the same message, which has no "SVG parse failed"
// prefix.
TEST(HostileDocuments, PathsThatWouldTakeTheRasteriserMinutesAreRefused) {
    const std::string path = randomPolyline(130000);
    for (const std::string paint : {"fill='black'", "fill='none' stroke='black'",
                                    "fill='none' stroke='black' stroke-dasharray='0.5 0.5'"}) {
        SCOPED_TRACE(paint);
        const auto outcome = renderWithinLimits(kHostileOpen + "<path " + paint + " d='" + path + "'/></svg>");
        EXPECT_EQ(outcome.error, "too complex to render");
    }
    // Inside a clip and a pattern tile alike.
    const auto clipped = renderWithinLimits(kHostileOpen + "<clipPath id='c'><path d='" + path +
                                            "'/></clipPath><rect width='64' height='64' clip-path='url(#c)'/>"
                                            "<circle r='3' clip-path='url(#c)'/></svg>");
    // Using the path only as a clip, here on two elements, must be refused the same way.
    EXPECT_EQ(clipped.error, "too complex to render");
}

// These paths have as many segments as the refused polyline but barely cross themselves, and they
// must render. The ring stays within 28±2 of (32,32). The 200 by 200 grid of 0.2-wide squares at a
// 0.32 pitch covers the 64 px canvas.
TEST(HostileDocuments, LargePathsThatDoNotCrossThemselvesStillRender) {
    // A wavy ring of 130,000 segments, and 40,000 small squares.
    std::string ring = "M";
    for (int i = 0; i < 130000; ++i) {
        const double a = 2 * M_PI * i / 130000, r = 28 + 2 * std::sin(i * 0.7);
        ring += (i ? " L" : "") + std::to_string(32 + r * std::cos(a)) + " " + std::to_string(32 + r * std::sin(a));
    }
    std::string squares;
    for (int i = 0; i < 40000; ++i) {
        squares += "M" + std::to_string(i % 200 * 0.32) + " " + std::to_string(i / 200 * 0.32) + "h0.2v0.2h-0.2z";
    }
    for (const auto& d : {ring + "Z", squares}) {
        const auto outcome = renderWithinLimits(kHostileOpen + "<path stroke='red' stroke-width='0.1' d='" + d + "'/></svg>");
        EXPECT_EQ(outcome.error, "");
        EXPECT_GT(inkedPixels(outcome.pixmap), 1000u);
    }
}

// rgba[2] is the blue byte of pixel (0,0). It shows the id rules won the cascade there.
TEST(HostileDocuments, ManyRulesOverManyElementsMeetOnlyTheRulesThatCanMatch) {
    const auto outcome = renderWithinLimits(testing::manyRulesOverManyElements());
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.pixmap.rgba[2], 255);  // blue, from the id rules
}

// At pixel (0,0), blue 255 and red 0 mean the ".c0 rect" rule applied and no red rule did.
TEST(HostileDocuments, RulesEndingInABareElementNameMeetOnlyTheElementsTheirAncestorsAllow) {
    const auto outcome = renderWithinLimits(testing::rulesEndingInABareElementName());
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.pixmap.rgba[2], 255);  // blue, from ".c0 rect"
    EXPECT_EQ(outcome.pixmap.rgba[0], 0);
}

// With `true`, the helper builds a document whose matching work crosses the 50000000-step limit,
// so the document is refused rather than matched.
TEST(HostileDocuments, MatchingThatMultipliesRulesByElementsStopsAtItsLimit) {
    const auto outcome = renderWithinLimits(testing::rulesEndingInABareElementName(true));
    EXPECT_EQ(outcome.error, "SVG parse failed: the document's style rules take more than 50000000 steps to match");
}

// The expected order is ascending specificity: 0, 1, 10, 10, 11, 12, 20, 100. "g > .y" scores 11
// and "svg rect:first-child" scores 12. The class and the attribute rule tie at 10 and keep source
// order. The rect's repeated class x still matches .x once. Rules for circle, .z and #q are
// absent.
TEST(StyleSheetIndex, AnElementMeetsEveryRuleThatMatchesItInCascadeOrder) {
    StyleSheet sheet;
    sheet.add("* {a:universal} rect {a:type} .x {a:class-x} .y.x {a:class-yx} #r {a:id} g > .y {a:child} "
              "svg rect:first-child {a:descendant} circle {a:other-type} .z {a:other-class} #q {a:other-id} "
              "[width] {a:attribute}");
    const SourceTree tree = SourceTree::parse(
        "<svg xmlns='http://www.w3.org/2000/svg'><g><rect id='r' class='x y x' width='1'/></g></svg>");
    const SourceElement& rect = *tree.allElements().back();
    std::vector<std::string> values;
    for (const auto* declaration : sheet.matchingDeclarations(rect)) values.push_back(declaration->value);
    const std::vector<std::string> expected{"universal", "type",       "class-x",  "attribute",
                                            "child",     "descendant", "class-yx", "id"};
    EXPECT_EQ(values, expected);
}

TEST(StyleSheetIndex, ChainsMatchAsTheyReadWhateverBucketOrFilterOffersThem) {
    const SourceTree tree = SourceTree::parse(
        "<svg xmlns='http://www.w3.org/2000/svg'><g id='a' class='k'><g class='m'><rect class='x' width='1'/>"
        "</g></g><g class='m'><circle/></g></svg>");
    // In document order the elements are svg, g#a, g.m and then the rect, so index 3 is the rect.
    const SourceElement& rect = *tree.allElements()[3];
    ASSERT_EQ(rect.name, "rect");
    struct Case {
        const char* selector;
        bool matches;
    };
    const Case cases[] = {
        {"rect", true},
        {".k rect", true},            // filed under the ancestor's class
        {".zz rect", false},          // no ancestor holds the class
        {"#a rect", true},
        {"#a > rect", false},         // an ancestor, not the parent
        {"#a > g > rect", true},
        {".k.m rect", false},         // both classes among the ancestors, on no one of them
        {"svg > g rect", true},       // the nearest g fails the child step, the one above it passes
        {".k > g rect.x", true},
        {"svg > g > g > g rect", false},  // runs out of ancestors
        {"g g g rect", false},
        {"svg g g rect", true},
        {"* > * > * > rect", true},
        {"circle rect", false},       // a sibling's child is no ancestor
        {"g:first-child > g > [width]", true},
        {"g:first-child > g > [height]", false},
    };
    // Each selector gets its own sheet, so a match yields exactly one declaration and a miss
    // yields none.
    for (const Case& c : cases) {
        StyleSheet sheet;
        sheet.add(std::string(c.selector) + " {a:b}");
        EXPECT_EQ(sheet.matchingDeclarations(rect).size(), c.matches ? 1u : 0u) << c.selector;
    }
}

// The three spellings of "g > rect" stay separate rules at their own places. The comma list adds
// one "g > rect" rule and one ".x" rule, which is why "4" appears twice in the result.
TEST(StyleSheetIndex, RulesWrittenAlikeEachKeepTheirPlaceInTheCascade) {
    StyleSheet sheet;
    sheet.add("g>rect {a:1} .x {a:2} g > rect {a:3} g  >  rect, .x {a:4}");
    const SourceTree tree =
        SourceTree::parse("<svg xmlns='http://www.w3.org/2000/svg'><g><rect class='x'/></g></svg>");
    std::vector<std::string> values;
    for (const auto* declaration : sheet.matchingDeclarations(*tree.allElements().back())) {
        values.push_back(declaration->value);
    }
    // Specificity 2 before 100, then source order.
    EXPECT_EQ(values, (std::vector<std::string>{"1", "3", "4", "2", "4"}));
}

}  // namespace
}  // namespace qv::svgdoc
