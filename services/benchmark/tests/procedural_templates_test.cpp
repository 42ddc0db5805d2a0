/*
 * Checks the procedural corpus generator. For a bucket and an index, buildProceduralSpec returns a
 * spec with an id, a filename, a render size, tags, notes, an optional JPEG degrade step and SVG
 * text. Most tests pin exact SVG lines or fragments for a few indices, and show how the index
 * picks the variant, the number and the rounding. The last test builds fifteen specs per bucket
 * twice to compare them, then writes each one out and runs xmllint over all the files.
 */
#include "services/benchmark/procedural_templates.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "benchmark_test_support.h"

namespace qv {
namespace {

using CorpusBuilder::buildProceduralSpec;

// Splits on every '\n' and keeps empty pieces: "a\nb" gives {"a","b"} and "a\n" gives {"a",""}. A
// text with no break gives one element. On the last piece end is npos, and substr clamps the
// too-large count to the rest of the string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// Index 0 is numbered one-based and padded to two digits. Padding is only a minimum width, as
// index 99 gives "clean_100" below.
TEST(ProceduralTemplates, CleanLogoZeroIsTheAlphaPentagon) {
    const ProceduralSpec spec = buildProceduralSpec(CorpusBucket::cleanLogos, 0);
    EXPECT_EQ(spec.id, "clean_01");
    EXPECT_EQ(spec.filename, "clean_01.png");
    EXPECT_EQ(spec.renderWidth, 512);
    EXPECT_FALSE(spec.jpegDegrade);
    EXPECT_EQ(spec.tags, (std::vector<std::string>{"logo", "alpha", "geometric"}));
    EXPECT_EQ(spec.notes, "Procedural clean logo #01 (5-gon)");
    const std::vector<std::string> text = lines(spec.svg);
    // Seven lines: the root, the background slot, three groups, an unchecked line and the closing
    // tag.
    ASSERT_EQ(text.size(), 7u);
    EXPECT_EQ(text[0],
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">)");
    EXPECT_EQ(text[1], "  ") << "the missing background leaves a line of two spaces";
    EXPECT_EQ(
        text[2],
        R"(  <g id="outer-mark"><path d="M411.00 256.00 L303.90 403.41 L130.60 347.11 L130.60 164.89 L303.90 108.59 Z" fill="#0A84FF"/></g>)");
    EXPECT_EQ(text[3], R"(  <g id="inner-core"><circle cx="256" cy="256" r="89" fill="#1C2B4D"/></g>)");
    EXPECT_EQ(text[4], R"(  <g id="accent-orb"><circle cx="256" cy="256" r="44" fill="#FF9F0A"/></g>)");
    EXPECT_EQ(text[6], "</svg>");
    EXPECT_NE(spec.svg.back(), '\n') << "no line break after the root's end tag";
}

TEST(ProceduralTemplates, CleanLogoFifteenReusesThePaletteWithABackground) {
    const ProceduralSpec spec = buildProceduralSpec(CorpusBucket::cleanLogos, 15);
    EXPECT_EQ(spec.notes, "Procedural clean logo #16 (8-gon)");
    EXPECT_EQ(lines(spec.svg)[1],
              R"(  <g id="background"><rect x="0" y="0" width="512" height="512" fill="#F2F6FF"/></g>)");
    // Index 99 shows that the id is widened to three digits rather than cut to two.
    EXPECT_EQ(buildProceduralSpec(CorpusBucket::cleanLogos, 99).id, "clean_100");
}

// The tag and the note round the same quality value. Only index 3 lands where ties-to-even and
// rounding away give different numbers: q46 against Q47.
TEST(ProceduralTemplates, ShopEmblemQualityTagTiesToEvenWhileTheNoteRoundsAway) {
    struct Case {
        int64_t index;
        const char* tag;
        const char* noteNumber;
    };
    for (const Case& c :
         {Case{0, "q30", "Q30"}, Case{1, "q36", "Q36"}, Case{2, "q41", "Q41"}, Case{3, "q46", "Q47"},
          Case{4, "q52", "Q52"}, Case{5, "q57", "Q57"}, Case{6, "q63", "Q63"}}) {
        const ProceduralSpec spec = buildProceduralSpec(CorpusBucket::noisyShopJpegs, c.index);
        // at() throws on a spec with fewer than three tags, so a short list fails this case
        // instead of reading out of range.
        EXPECT_EQ(spec.tags.at(2), c.tag) << "index " << c.index;
        // The number is searched with "JPEG " before it and a space after it, so a longer number
        // such as Q470 cannot match.
        EXPECT_NE(spec.notes.find(std::string("JPEG ") + c.noteNumber + " "), std::string::npos)
            << spec.notes;
    }
    const ProceduralSpec three = buildProceduralSpec(CorpusBucket::noisyShopJpegs, 3);
    EXPECT_EQ(three.filename, "shop_04.jpg");
    // ASSERT stops the test here, because the later -> on an empty optional would be undefined.
    ASSERT_TRUE(three.jpegDegrade);
    EXPECT_EQ(three.jpegDegrade->targetWidth, 249);
    EXPECT_EQ(three.jpegDegrade->targetHeight, 249);
    EXPECT_EQ(three.notes, "Degraded 249x249 JPEG Q47 shop emblem");
    const std::vector<std::string> text = lines(three.svg);
    // The ~ delimiter is needed because the text contains )" which would end a plain R"( literal.
    EXPECT_EQ(text[2], R"~(  <g id="crest" transform="rotate(4 256 256)">)~");
    EXPECT_EQ(
        text[6],
        R"(    <text x="256" y="272" text-anchor="middle" font-family="Helvetica" font-weight="bold" font-size="48" fill="#1E1B4B">VOLT</text>)");
    EXPECT_EQ(text[7], "  </g>");
}

TEST(ProceduralTemplates, WordmarkTwoEscapesItsTaglineAndShiftsItsText) {
    const ProceduralSpec spec = buildProceduralSpec(CorpusBucket::wordmarksTypography, 2);
    EXPECT_EQ(spec.renderHeight, 320);
    EXPECT_EQ(spec.tags, (std::vector<std::string>{"wordmark", "typography", "avenir"}));
    EXPECT_EQ(spec.notes, "Wordmark 'NOVA' using Avenir");
    EXPECT_NE(
        spec.svg.find(R"(<text x="146" y="148" font-family="Avenir" font-weight="bold" font-size="56")"),
        std::string::npos);
    EXPECT_NE(
        spec.svg.find(
            R"(<text x="148" y="232" font-family="Helvetica" font-size="22" letter-spacing="3" fill="#10B981">SIGN &amp; PRINT CO</text>)"),
        std::string::npos);
}

TEST(ProceduralTemplates, InterfaceItemsCycleThroughThemesAndLayouts) {
    const std::vector<std::string> expected{"Procedural light UI icon grid", "Procedural dark UI card",
                                            "Procedural light UI card",      "Procedural dark UI icon grid",
                                            "Procedural light UI card",      "Procedural dark UI card"};
    // Twelve indices run the six-entry cycle twice, so index 6 must repeat index 0.
    for (int64_t index = 0; index < 12; ++index)
        EXPECT_EQ(buildProceduralSpec(CorpusBucket::uiIconsScreenshots, index).notes, expected[index % 6])
            << index;
    EXPECT_EQ(buildProceduralSpec(CorpusBucket::uiIconsScreenshots, 1).tags,
              (std::vector<std::string>{"ui", "app_card", "dark"}));
}

TEST(ProceduralTemplates, ChartVariantsFollowTheIndex) {
    const std::string line = buildProceduralSpec(CorpusBucket::chartsDiagrams, 0).svg;
    EXPECT_NE(
        line.find(
            R"(<path d="M96 290 L236 220 L396 165 L556 120" fill="none" stroke="#0A84FF" stroke-width="5"/>)"),
        std::string::npos);
    EXPECT_NE(line.find(">Fig 01</text>"), std::string::npos);
    const std::string bars = buildProceduralSpec(CorpusBucket::chartsDiagrams, 1).svg;
    // The bar's y of 239 plus its height of 107 gives 346, the axis line.
    EXPECT_NE(bars.find(R"(<rect x="128" y="239" width="52" height="107" rx="6" fill="#FF3B30"/>)"),
              std::string::npos)
        << "bars end on the axis at 346";
    EXPECT_NE(buildProceduralSpec(CorpusBucket::chartsDiagrams, 2).svg.find(R"(<g id="connectors">)"),
              std::string::npos);
}

TEST(ProceduralTemplates, StencilAndGradientGeometry) {
    const std::string stencil = buildProceduralSpec(CorpusBucket::cutLaserEmbroidery, 0).svg;
    EXPECT_NE(stencil.find(R"(<path d="M256.00 60.00 L)"), std::string::npos);
    // A diamond of radius 74 around the centre: 330 − 256 = 74 on each axis.
    EXPECT_NE(stencil.find(R"(d="M330.00 256.00 L256.00 330.00 L182.00 256.00 L256.00 182.00 Z")"),
              std::string::npos);
    const std::string gradient = buildProceduralSpec(CorpusBucket::gradientsIllustrations, 0).svg;
    // As above, the ~ delimiter lets the literal contain url(#orbGrad)" without ending early.
    EXPECT_NE(gradient.find(R"~(<circle cx="160" cy="128" r="76" fill="url(#orbGrad)"/>)~"),
              std::string::npos);
    EXPECT_NE(gradient.find(R"(d="M0 270 C140 202 320 322 512 240 L512 512 L0 512 Z")"), std::string::npos);
    // The leading newline and six spaces pin the stop's nesting depth, not only its attributes.
    EXPECT_NE(gradient.find("\n      <stop offset=\"0%\" stop-color=\"#F2F6FF\"/>"), std::string::npos);
}

TEST(ProceduralTemplates, EveryDocumentIsWellFormedAndRepeatable) {
    benchmark_test::ScratchFolder scratch;
    std::string files;
    for (const CorpusBucket bucket : CorpusBuckets::allCases()) {
        for (int64_t index = 0; index < 15; ++index) {
            const ProceduralSpec spec = buildProceduralSpec(bucket, index);
            // Building the same bucket and index twice must give equal specs, so generation
            // depends on nothing but its inputs.
            ASSERT_EQ(spec, buildProceduralSpec(bucket, index));
            const auto file = scratch / (spec.id + ".svg");
            benchmark_test::writeFile(file, spec.svg);
            // Each path is wrapped in single quotes so that spaces in the scratch folder's path
            // stay one shell argument.
            files += " '" + file.string() + "'";
        }
    }
    // xmllint --noout prints nothing and exits 0 for well-formed files, so any file that fails to
    // parse makes the status nonzero.
    EXPECT_EQ(std::system(("xmllint --noout" + files).c_str()), 0);
}

}  // namespace
}  // namespace qv
