// Small documents rendered at their own size, probed at pixels whose colour shows whether a
// feature (cascade, references, units, paints, clipping) was read the way browsers read it.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/pixmap_render.h"

namespace qv::svgdoc {
namespace {

using Rgba = std::array<int, 4>;
// Expected colours as straight RGBA bytes in the order the pixmap stores them; kNone is a fully
// transparent pixel, the value wherever nothing was drawn.
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kNone{0, 0, 0, 0};

// One pixel to check: its column, its row from the top, and the colour it must have.
struct Probe {
    int x, y;
    Rgba expected;
};

// A named document to render. `body` goes inside the root element, `probes` are read from the
// result, and `size` holds the root's sizing attributes, giving a 100 by 100 canvas unless a case
// overrides it.
struct Case {
    const char* name;
    std::string body;
    std::vector<Probe> probes;
    const char* size = "width='100' height='100'";
};

// Wraps the body in a root that declares both the SVG and the xlink namespaces, so that cases can
// use `href` and `xlink:href` alike. Renders once, then checks every probe channel by channel.
void checkCase(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' "
                                        "xmlns:xlink='http://www.w3.org/1999/xlink' ") +
                            c.size + ">" + c.body + "</svg>";
    // The zero width and height ask for the document's own size, which the probe coordinates
    // assume.
    const RenderedPixmap p = renderSvgToPixmap(svg, 0, 0, std::nullopt, false);
    for (const auto& probe : c.probes) {
        // The pixmap is read row-major with four bytes per pixel and no row padding. For example,
        // probe (25,5) on a 100-wide canvas starts at byte (5*100+25)*4 = 2100.
        const std::uint8_t* px = p.rgba.data() + (static_cast<std::size_t>(probe.y) * p.width + probe.x) * 4;
        for (int i = 0; i < 4; ++i) {
            // The tolerance of 3 absorbs rounding at antialiased edges and in blended values, so a
            // half-opaque alpha may come out as 127 or 128.
            EXPECT_NEAR(px[i], probe.expected[i], 3) << "channel " << i << " at " << probe.x << "," << probe.y;
        }
    }
}

// In most cases the value meant to lose is red, so a red probe shows the wrong rule won. Blue,
// lime or transparent shows the cascade, inheritance or keyword handling took the intended path.
TEST(DocumentRenderTest, CascadeAndInheritance) {
    const Case cases[] = {
        {"sheet beats presentation attribute", "<style>rect{fill:#00ff00}</style><rect width='10' height='10' fill='red'/>",
         {{5, 5, kGreen}}},
        {"id beats class beats type",
         "<style>#a{fill:blue} .c{fill:red} rect{fill:lime}</style><rect id='a' class='c' width='10' height='10'/>",
         {{5, 5, kBlue}}},
        {"later rule of equal specificity wins", "<style>.c{fill:red} .d{fill:blue}</style>"
                                                 "<rect class='d c' width='10' height='10'/>",
         {{5, 5, kBlue}}},
        {"style attribute beats sheet", "<style>rect{fill:red}</style><rect style='fill:blue' width='10' height='10'/>",
         {{5, 5, kBlue}}},
        {"important sheet beats style attribute",
         "<style>rect{fill:blue !important}</style><rect style='fill:red' width='10' height='10'/>", {{5, 5, kBlue}}},
        {"descendant and child combinators",
         "<style>g rect{fill:blue} svg > rect{fill:lime} g > g > rect{fill:red}</style>"
         "<g><rect width='10' height='10'/></g><rect x='20' width='10' height='10'/>",
         {{5, 5, kBlue}, {25, 5, kGreen}}},
        {"comma lists, universal and comments", "<style>/* x */ circle, *.k { fill: blue }</style>"
                                                "<rect class='k' width='10' height='10' fill='red'/>",
         {{5, 5, kBlue}}},
        {"inheritance and inherit", "<g fill='blue'><rect width='10' height='10'/></g>"
                                    "<g fill='lime'><rect x='20' width='10' height='10' fill='inherit'/></g>",
         {{5, 5, kBlue}, {25, 5, kGreen}}},
        {"currentColor", "<g color='blue'><rect width='10' height='10' fill='currentColor'/></g>", {{5, 5, kBlue}}},
        {"custom property with var()",
         "<g style='--brand-color-1: #0000ff'><rect width='10' height='10' fill='var(--brand-color-1, #ff0000)'/></g>"
         "<rect x='20' width='10' height='10' style='fill: var(--brand-color-2, #00ff00)'/>",
         {{5, 5, kBlue}, {25, 5, kGreen}}},
        {"fill none and opacity", "<rect width='10' height='10' fill='none' stroke='none'/>"
                                  "<rect x='20' width='10' height='10' fill='blue' fill-opacity='0.5'/>"
                                  "<g opacity='50%'><rect x='40' width='10' height='10' fill='blue'/>"
                                  "<rect x='45' width='10' height='10' fill='blue'/></g>",
         {{5, 5, kNone}, {25, 5, {0, 0, 255, 128}}, {47, 5, {0, 0, 255, 128}}}},
        {"display and visibility", "<g display='none'><rect width='10' height='10'/></g>"
                                   "<g visibility='hidden'><rect x='20' width='10' height='10'/>"
                                   "<rect x='40' width='10' height='10' fill='blue' visibility='visible'/></g>",
         {{5, 5, kNone}, {25, 5, kNone}, {45, 5, kBlue}}},
        {"keywords in any case", "<path fill-rule='EvenOdd' fill='blue' d='M0 0H30V30H0Z M10 10H20V20H10Z'/>"
                                 "<g Display='x'><rect x='40' width='10' height='10' display='NONE' fill='red'/></g>"
                                 "<rect x='60' width='10' height='10' fill='blue' visibility='Hidden'/>"
                                 "<path d='M80 5H90' stroke='blue' stroke-width='6' stroke-linecap='SQUARE'/>",
         {{5, 5, kBlue}, {15, 15, kNone}, {45, 5, kNone}, {65, 5, kNone}, {78, 5, kBlue}}},
    };
    // Every case is checked even after an earlier one fails, and SCOPED_TRACE names the case in
    // each message.
    for (const auto& c : cases) checkCase(c);
}

// Probes sit just inside and just outside each expected edge. 1in is 96 px, so 94 is blue and 97
// is clear. 1cm from y=20 ends near 57.8, so 56 is blue and 59 is clear. 2em at font-size 10 is 20
// px. In the meet case, scale 5 centres a 50-wide picture between x=25 and x=75. The nested svg
// maps -5..15 at scale 10, clipped to its 10..30 viewport.
TEST(DocumentRenderTest, UnitsViewBoxesAndTransforms) {
    const Case cases[] = {
        {"absolute and relative units",
         "<rect width='1in' height='10' fill='blue'/><rect y='20' width='50%' height='1cm' fill='blue'/>"
         "<rect y='70' width='2em' height='10' fill='blue' font-size='10'/>",
         {{94, 5, kBlue}, {97, 5, kNone}, {49, 25, kBlue}, {51, 25, kNone}, {5, 56, kBlue}, {5, 59, kNone},
          {19, 75, kBlue}, {21, 75, kNone}}},
        {"view box meets in the middle", "<rect width='10' height='10' fill='blue'/>",
         {{20, 25, kNone}, {30, 25, kBlue}, {80, 25, kNone}}, "width='100' height='50' viewBox='0 0 10 10'"},
        {"view box stretched", "<rect width='10' height='10' fill='blue'/>",
         {{2, 25, kBlue}, {97, 48, kBlue}}, "width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='none'"},
        {"view box sliced at the start", "<rect width='10' height='5' fill='blue'/><rect y='5' width='10' height='5' fill='red'/>",
         {{50, 40, kBlue}}, "width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin slice'"},
        {"size from the view box", "<rect width='10' height='10' fill='blue'/>", {{9, 9, kBlue}, {11, 11, kNone}},
         "viewBox='0 0 20 20'"},
        {"nested svg clips to its viewport",
         "<svg x='10' y='10' width='20' height='20' viewBox='0 0 2 2'><rect x='-5' y='-5' width='20' height='20' fill='blue'/></svg>",
         {{5, 5, kNone}, {15, 15, kBlue}, {35, 15, kNone}}},
        {"transforms on groups and shapes",
         "<g transform='translate(50 0)'><rect width='10' height='10' fill='blue' transform='scale(2)'/></g>",
         {{5, 5, kNone}, {65, 15, kBlue}, {71, 5, kNone}}},
    };
    // Each case in the table goes through checkCase, which renders it and tests its probes.
    for (const auto& c : cases) checkCase(c);
}

// In the symbol case, the 1 by 1 view box is stretched to 20 by 20 at (50,50), covering 50..70.
// The third case expects blue: sheet selectors match the referenced element where it sits in the
// source (inside a g in defs), not under the use. The self-reference case only needs the rest of
// the document to still draw.
TEST(DocumentRenderTest, ReferencesAndStructure) {
    const Case cases[] = {
        {"use of defs content with offset",
         "<defs><rect id='r' width='10' height='10'/></defs><use href='#r' x='20' fill='blue'/>"
         "<use xlink:href='#r' y='20' fill='lime'/>",
         {{5, 5, kNone}, {25, 5, kBlue}, {5, 25, kGreen}}},
        {"symbol with its own view box",
         "<symbol id='s' viewBox='0 0 1 1'><rect width='1' height='1' fill='blue'/></symbol>"
         "<use href='#s' x='50' y='50' width='20' height='20'/>",
         {{45, 55, kNone}, {60, 60, kBlue}, {75, 60, kNone}}},
        {"styles of the use reach the instance but not sheet matches elsewhere",
         "<style>#u rect{fill:red} g > rect{fill:blue}</style><defs><g><rect id='r' width='10' height='10'/></g></defs>"
         "<use id='u' href='#r'/>",
         {{5, 5, kBlue}}},
        {"self-referencing use draws nothing", "<use id='u' href='#u'/><g id='g'><use href='#g'/><rect width='5' height='5' fill='blue'/></g>",
         {{2, 2, kBlue}}},
        {"switch takes the first matching child",
         "<switch><rect systemLanguage='fr' width='10' height='10' fill='red'/>"
         "<rect systemLanguage='en-GB' width='10' height='10' fill='blue'/><rect width='10' height='10' fill='red'/></switch>",
         {{5, 5, kBlue}}},
        {"basic shapes",
         "<circle cx='10' cy='10' r='5' fill='blue'/><ellipse cx='30' cy='10' rx='5' ry='3' fill='blue'/>"
         "<line x1='40' y1='10' x2='60' y2='10' stroke='blue' stroke-width='4'/>"
         "<polygon points='70,0 80,0 80,10' fill='blue'/><polyline points='0 40 20 40 20 60' fill='blue'/>"
         "<rect x='30' y='30' width='20' height='20' rx='10' fill='blue'/>",
         {{10, 10, kBlue}, {30, 11, kBlue}, {30, 14, kNone}, {50, 10, kBlue}, {50, 13, kNone}, {79, 2, kBlue},
          {71, 8, kNone}, {15, 45, kBlue}, {31, 31, kNone}, {40, 40, kBlue}}},
    };
    // Each reference case is rendered and probed the same way as the cascade and unit cases.
    for (const auto& c : cases) checkCase(c);
}

// Worked edges behind the probes: the bounding-box gradient spans x=10..90, so x=50 is about half
// red and half blue. The reflected gradient is blue at 50 and back to red near 100. The radial
// gradient's alpha falls to zero 50 px from the centre, leaving the corner clear. The even-odd
// clip keeps only the ring inside the 15-wide inner clip. A #808080 mask gives about half alpha.
// Without evenodd, both squares of the second path wind the same way, so its middle stays filled.
TEST(DocumentRenderTest, PaintServersClipsAndMasks) {
    const Case cases[] = {
        {"linear gradient in the bounding box with href inheritance",
         "<linearGradient id='base'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
         "<linearGradient id='g' href='#base' x1='0' x2='1'/><rect x='10' width='80' height='10' fill='url(#g)'/>",
         {{10, 5, kRed}, {89, 5, {3, 0, 252, 255}}, {50, 5, {128, 0, 127, 255}}}},
        {"user space gradient with reflection",
         "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' x2='50' spreadMethod='reflect'>"
         "<stop offset='0' stop-color='red'/><stop offset='100%' stop-color='blue'/></linearGradient>"
         "<rect width='100' height='10' fill='url(#g)'/>",
         {{1, 5, {247, 0, 8, 255}}, {50, 5, kBlue}, {99, 5, {252, 0, 3, 255}}}},
        {"radial gradient and stop opacity",
         "<radialGradient id='g'><stop offset='0' stop-color='blue'/><stop offset='1' stop-color='blue' stop-opacity='0'/>"
         "</radialGradient><rect width='100' height='100' fill='url(#g)'/>",
         {{49, 49, {0, 0, 255, 251}}, {99, 50, {0, 0, 255, 3}}, {2, 2, kNone}}},
        {"missing paint server uses the fallback", "<rect width='10' height='10' fill='url(#nothing) blue'/>",
         {{5, 5, kBlue}}},
        {"pattern tiles", "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'>"
                          "<rect width='5' height='10' fill='blue'/></pattern><rect width='40' height='10' fill='url(#p)'/>",
         {{2, 5, kBlue}, {7, 5, kNone}, {22, 5, kBlue}, {27, 5, kNone}}},
        {"clip path in user space and in the bounding box",
         "<clipPath id='c'><circle cx='20' cy='20' r='10'/></clipPath>"
         "<rect width='40' height='40' fill='blue' clip-path='url(#c)'/>"
         "<clipPath id='b' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/></clipPath>"
         "<rect x='50' width='40' height='40' fill='blue' clip-path='url(#b)'/>",
         {{20, 20, kBlue}, {2, 2, kNone}, {60, 20, kBlue}, {80, 20, kNone}}},
        {"clip rule even-odd and nested clips",
         "<clipPath id='inner'><rect width='15' height='40'/></clipPath>"
         "<clipPath id='c' clip-path='url(#inner)'><path clip-rule='evenodd' d='M0 0H40V40H0Z M10 10H30V30H10Z'/></clipPath>"
         "<rect width='40' height='40' fill='blue' clip-path='url(#c)'/>",
         {{5, 5, kBlue}, {12, 20, kNone}, {35, 5, kNone}}},
        {"mask by luminance",
         "<mask id='m'><rect width='50' height='100' fill='white'/><rect x='50' width='50' height='100' fill='#808080'/></mask>"
         "<rect width='100' height='100' fill='blue' mask='url(#m)'/>",
         {{25, 50, kBlue}, {75, 50, {0, 0, 255, 128}}}},
        {"fill rules", "<path d='M0 0H40V40H0Z M10 10H30V30H10Z' fill='blue' fill-rule='evenodd'/>"
                       "<path d='M50 0H90V40H50Z M60 10H80V30H60Z' fill='blue'/>",
         {{5, 5, kBlue}, {20, 20, kNone}, {70, 20, kBlue}}},
        {"dashes, caps and joins",
         "<line x1='0' y1='10' x2='100' y2='10' stroke='blue' stroke-width='4' stroke-dasharray='10 10'/>"
         "<line x1='10' y1='30' x2='20' y2='30' stroke='blue' stroke-width='6' stroke-linecap='square'/>",
         {{5, 10, kBlue}, {15, 10, kNone}, {25, 10, kBlue}, {8, 30, kBlue}, {22, 30, kBlue}, {26, 30, kNone}}},
        // The inner half of a wide stroke shows the fill when the stroke goes down first.
        {"paint order",
         "<rect x='10' y='10' width='30' height='30' fill='red' stroke='blue' stroke-width='10' "
         "paint-order='stroke'/>"
         "<rect x='60' y='10' width='30' height='30' fill='red' stroke='blue' stroke-width='10' "
         "style='paint-order: markers normal'/>",
         {{7, 25, kBlue}, {13, 25, kRed}, {63, 25, kBlue}}},
    };
    // Each paint case runs through the shared pixel probe check.
    for (const auto& c : cases) checkCase(c);
}

// The filter element becomes no node of its own. The rect is wrapped in a Group that records the
// filter's id and holds the rect unchanged, so it still draws.
TEST(DocumentTreeTest, FiltersStayInTheTreeAndDrawUnfiltered) {
    const auto doc = parseDocument(
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><filter id='blur'/>"
        "<rect width='10' height='10' filter='url(#blur)'/></svg>");
    ASSERT_EQ(doc.root.children.size(), 1u);
    const auto& group = std::get<Group>(doc.root.children[0].content);
    EXPECT_EQ(group.filter, "blur");
    EXPECT_EQ(group.children.size(), 1u);
}

// Each group l_i holds two uses of l_(i-1), so l30 alone would expand to 2^30 rects. Parsing must
// throw ParseError instead of building that tree.
TEST(DocumentTreeTest, ExponentialUseChainsAreRefused) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><rect id='l0' width='1' height='1'/>";
    for (int i = 1; i <= 30; ++i) {
        const std::string prev = "#l" + std::to_string(i - 1);
        svg += "<g id='l" + std::to_string(i) + "'><use href='" + prev + "'/><use href='" + prev + "'/></g>";
    }
    svg += "</svg>";
    EXPECT_THROW(parseDocument(svg), ParseError);
}

}  // namespace
}  // namespace qv::svgdoc

namespace qv::svgdoc {
namespace {

// Each body pushes one limit: overflowing sizes and transforms, a singular matrix, near-zero
// dashes and pattern tiles, patterns, clips, masks and gradients that reference themselves or each
// other, extreme font sizes, a negative viewport with an empty view box, and var() chains that
// refer to themselves. Success only means the render returns a full 20 by 20 buffer without
// throwing.
TEST(DocumentRenderTest, HostileDocumentsRenderWithoutHarm) {
    const char* bodies[] = {
        "<rect width='1e308' height='1e308' transform='scale(1e308)'/>",
        "<path d='M0 0 L1e300 1e300 L-1e300 5 Z' stroke='black' stroke-width='1e200'/>",
        "<g transform='matrix(0 0 0 0 0 0)'><rect width='10' height='10'/></g>",
        "<rect width='10' height='10' stroke='black' stroke-dasharray='0.0000001'/>",
        "<circle r='5' fill='url(#p)'/><pattern id='p' width='1e-9' height='1e-9'><rect width='1' height='1'/></pattern>",
        "<pattern id='a' width='1' height='1'><rect width='1' height='1' fill='url(#b)'/></pattern>"
        "<pattern id='b' width='1' height='1'><rect width='1' height='1' fill='url(#a)'/></pattern>"
        "<rect width='10' height='10' fill='url(#a)'/>",
        "<clipPath id='c' clip-path='url(#c)'><use href='#r'/></clipPath><rect id='r' width='5' height='5' clip-path='url(#c)'/>",
        "<mask id='m' mask='url(#m)'><rect width='5' height='5' mask='url(#m)'/></mask><rect width='5' height='5' mask='url(#m)'/>",
        "<linearGradient id='g' href='#g'/><rect width='5' height='5' fill='url(#g)'/>",
        "<text font-size='1e30'>big</text><text font-size='0'>none</text><text x='1 2 3 4 5 6 7 8 9'>a</text>",
        "<svg width='-5' height='10' viewBox='0 0 0 0'><rect width='5' height='5'/></svg>",
        "<style>@media screen { rect { fill: red } } rect { fill: var(--a, var(--b, var(--c))) }</style>"
        "<rect width='5' height='5' style='--a: var(--a)'/>",
    };
    // Every body gets the same 20 by 20 root, so the buffer size checked below is fixed.
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>") + body +
                                "</svg>";
        const auto p = renderSvgToPixmap(svg, 0, 0, std::nullopt, false);
        // 20*20*4 bytes means the whole canvas was produced, whatever was drawn on it.
        EXPECT_EQ(p.rgba.size(), 20u * 20u * 4u);
    }
}

}  // namespace
}  // namespace qv::svgdoc
