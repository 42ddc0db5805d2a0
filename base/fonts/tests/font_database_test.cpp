/*
 * Tests the shared font database on a system where, as the expected names show, the Liberation and
 * DejaVu families are installed and the configuration binds Arial and Times New Roman to
 * Liberation. Every test goes through the one process-wide instance from db(), so answers the
 * database keeps from one test are seen by the later ones. Matching, resolving and line shaping
 * are checked to agree on faces, shaping is checked for pixel positions, clusters and outlines,
 * and the UTF-8 decoder for its replacement rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>

#include "base/fonts/font_database.h"
#include "base/fonts/utf8_decoder.h"

namespace qv::fonts {
namespace {

const FontDatabase& db() { return FontDatabase::shared(); }

TEST(FontDatabaseTest, FamiliesResolveThroughTheConfiguration) {
    struct Case {
        std::vector<std::string> families;
        const char* family;
    };
    const Case cases[] = {
        {{"serif"}, "Liberation Serif"},
        {{"Times New Roman"}, "Liberation Serif"},
        {{"sans-serif"}, "Liberation Sans"},
        {{"Arial"}, "Liberation Sans"},
        {{"monospace"}, "Liberation Mono"},
        {{"No Such Family", "monospace"}, "Liberation Mono"},
        {{"DejaVu Sans"}, "DejaVu Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.families.front());
        // The request sets only the family list, so weight 400, normal style and size 12 apply;
        // "No Such Family" has no faces, so the list walks on to monospace.
        const auto face = db().match({c.families});
        ASSERT_TRUE(face.has_value());
        EXPECT_EQ(face->family, c.family);
    }
    const auto italic = db().match({{"serif"}, 700, FontStyle::italic});
    ASSERT_TRUE(italic.has_value());
    // Weight 700 is trait 0.4, and the bold italic face scores 0 against it; the check is on the
    // path because FaceInfo carries no style.
    EXPECT_NE(italic->path.find("BoldItalic"), std::string::npos) << italic->path;
}

TEST(FontDatabaseTest, ShapesWithAdvancesClustersAndOutlines) {
    // At 10 px the monospace advance of 0.6 em is 6 px, so five glyphs span 30 px; the two-byte
    // character at offset 2 makes the clusters jump from 2 to 4.
    const ShapedText text = db().shape("ab\xc3\xa9 c", {{"monospace"}, 400, FontStyle::normal, 10});
    ASSERT_EQ(text.glyphs.size(), 5u);
    const std::uint32_t clusters[] = {0, 1, 2, 4, 5};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(text.glyphs[i].cluster, clusters[i]);
        EXPECT_NEAR(text.glyphs[i].x, 6.0 * i, 0.01);  // monospace: 0.6 em per glyph
    }
    EXPECT_NEAR(text.advance, 30, 0.05);
    EXPECT_GT(text.ascent, 7);
    EXPECT_GT(text.descent, 1);
    // Outlines are in pixels with y down: "a" lies above the baseline.
    const auto& a = text.glyphs[0].outline;
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front().kind, OutlineCommand::Kind::moveTo);
    EXPECT_EQ(a.back().kind, OutlineCommand::Kind::close);
    // With y down, points above the baseline have negative y; the 0.5 px margin lets points sit on
    // or just under the baseline, and close commands keep zeroed points.
    for (const auto& command : a) EXPECT_LE(command.points[1], 0.5);
    EXPECT_TRUE(text.glyphs[3].outline.empty());  // the space
}

TEST(FontDatabaseTest, GlyphCoverageIsTheFaceItsOwnWithoutFallbacks) {
    const auto liberation = db().resolveFont(std::string_view("Liberation Sans"), 12, 400, false);
    const auto dejavu = db().resolveFont(std::string_view("DejaVu Sans"), 12, 400, false);
    ASSERT_TRUE(liberation && dejavu);
    EXPECT_TRUE(db().hasGlyphs(liberation->face, "Caf\xc3\xa9 42"));
    // An empty text has no character to miss, so it counts as covered.
    EXPECT_TRUE(db().hasGlyphs(liberation->face, ""));
    EXPECT_FALSE(db().hasGlyphs(liberation->face, "snow\xe2\x98\x83"));  // drawn by a fallback, not the face
    EXPECT_TRUE(db().hasGlyphs(dejavu->face, "snow\xe2\x98\x83"));
    FontFaceEntry missing = liberation->face;
    missing.path = "/nonexistent/font.ttf";
    // A face whose file cannot be opened reports no coverage instead of failing.
    EXPECT_FALSE(db().hasGlyphs(missing, "a"));
}

TEST(FontDatabaseTest, MissingCharactersComeFromFallbackFaces) {
    // The snowman is not in the Liberation fonts but is in DejaVu Sans.
    const ShapedText text = db().shape("a\xe2\x98\x83", {{"serif"}});
    ASSERT_EQ(text.glyphs.size(), 2u);
    // Glyph id 0 is the missing-glyph box in OpenType, so a nonzero id with an outline shows that
    // a fallback face drew the character.
    EXPECT_NE(text.glyphs[1].glyphId, 0u);
    EXPECT_FALSE(text.glyphs[1].outline.empty());
    // Invalid bytes shape as the replacement character instead of failing.
    EXPECT_EQ(db().shape("a\xff", {{"serif"}}).glyphs.size(), 2u);
}

TEST(FontDatabaseTest, ConcurrentShapingAgrees) {
    const FontRequest request{{"sans-serif"}, 400, FontStyle::normal, 16};
    // The single-threaded result is the reference; four threads then shape the same text at once
    // through the shared database, and each must match it exactly.
    const double expected = db().shape("Quorvel renders text", request).advance;
    std::vector<std::thread> threads;
    std::vector<double> results(4);
    for (int i = 0; i < 4; ++i) {
        // Each thread writes only its own slot, and the vector is sized before the threads start,
        // so it never reallocates under them.
        threads.emplace_back([&, i] { results[i] = db().shape("Quorvel renders text", request).advance; });
    }
    for (auto& t : threads) t.join();
    for (double r : results) EXPECT_DOUBLE_EQ(r, expected);
}

TEST(FontDatabaseTest, FacesOfAFamilyComeFromTheCatalogueOrItsAliases) {
    const auto liberation = db().faces("Liberation Sans");
    // Regular, bold, italic and bold italic: two italic and two at trait 0.4. Exact double
    // comparison holds because traits come straight from cssWeightToTrait's table values.
    ASSERT_EQ(liberation.size(), 4u);
    int italic = 0, bold = 0;
    for (const auto& face : liberation) {
        EXPECT_EQ(face.family, "Liberation Sans");
        EXPECT_FALSE(face.isCondensed);
        italic += face.isItalic;
        bold += face.weightTrait == 0.4;
        EXPECT_TRUE(face.weightTrait == 0.0 || face.weightTrait == 0.4) << face.postScriptName;
    }
    EXPECT_EQ(italic, 2);
    EXPECT_EQ(bold, 2);
    // Lookup ignores case, and the alias yields the very same entries, compared field by field
    // with FontFaceEntry's defaulted equality.
    EXPECT_EQ(db().faces("LIBERATION SANS"), liberation);
    EXPECT_EQ(db().faces("Arial"), liberation);  // through the configuration's alias
    EXPECT_TRUE(db().faces("No Such Family").empty());
    EXPECT_TRUE(db().faces("").empty());
    // Faces that also list themselves under the family, like the condensed cut, belong to it.
    const auto dejavu = db().faces("DejaVu Sans");
    // DejaVu Sans lists a condensed cut among its faces, which chooseFace then weighs with its
    // condensed penalty.
    EXPECT_TRUE(std::any_of(dejavu.begin(), dejavu.end(), [](const FontFaceEntry& f) { return f.isCondensed; }));
}

TEST(FontDatabaseTest, ResolvesTheNearestFaceOfTheFirstInstalledCandidate) {
    struct Case {
        std::optional<std::string_view> families;
        int weight;
        bool italic;
        const char* postScriptName;
    };
    // Weight 500 is trait 0.23, so Regular scores 0.92 and Bold 0.68; weight 300 is -0.4, 1.6 from
    // Regular but 3.2 from Bold. A null list expands to Times New Roman then serif, and since
    // Helvetica Neue is only weakly bound, monospace decides and 700 picks its bold.
    const Case cases[] = {
        {"Liberation Sans", 400, false, "LiberationSans"},
        {"Liberation Sans", 500, false, "LiberationSans-Bold"},  // 0.23 is nearer bold's 0.4 than regular's 0
        {"Liberation Sans", 300, false, "LiberationSans"},
        {"Liberation Sans", 700, true, "LiberationSans-BoldItalic"},
        {"'No Such Family', monospace", 400, false, "LiberationMono"},
        {std::nullopt, 400, false, "LiberationSerif"},    // Times New Roman first
        {"cursive", 400, false, "DejaVuSerif"},           // what the configuration draws cursive with
        {"NoSuchFont, 'Liberation Serif'", 400, false, "LiberationSerif"},  // an unknown name has no faces
        {"Helvetica Neue, monospace", 700, false, "LiberationMono-Bold"},     // nor one only weakly aliased
        {"DejaVu Sans", 400, false, "DejaVuSans"},        // the condensed cut pays its penalty
        {"DejaVu Sans", 200, false, "DejaVuSans-ExtraLight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.families.value_or("(none)")) + " " + std::to_string(c.weight));
        const auto font = db().resolveFont(c.families, 16, c.weight, c.italic);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->face.postScriptName, c.postScriptName);
        // The resolved font keeps the weight and slant asked for, not the chosen face's, so
        // fallbacks are picked for what was asked.
        EXPECT_EQ(font->weight, c.weight);
        EXPECT_EQ(font->italic, c.italic);
    }
    // A size of 0 is raised to the minimum of 1 px.
    EXPECT_EQ(db().resolveFont("Liberation Sans", 0, 400, false)->size, 1);
    // Without any installed candidate, the configuration's sans-serif face.
    const std::vector<std::string> unknown{"Nope", "Neither"};
    // A vector of names takes the overload for already expanded candidates. Weight 700 is asked,
    // yet the last-resort face is the configuration's regular sans face, not a bold one chosen by
    // weight.
    const auto lastResort = db().resolveFont(unknown, 12, 700, false);
    ASSERT_TRUE(lastResort.has_value());
    EXPECT_EQ(lastResort->face, db().lastResortFace());
    EXPECT_EQ(lastResort->face.postScriptName, "LiberationSans");
}

TEST(FontDatabaseTest, LinesReportTheFaceOfEachRun) {
    const auto sans = *db().resolveFont("Liberation Sans", 20, 400, false);
    const auto mono = *db().resolveFont("monospace", 10, 700, false);
    const std::string first = "a\xe2\x98\x83", second = "bc";
    // LineSegment holds a string_view, so first and second must outlive every shapeLine call on
    // these segments.
    const LineSegment segments[] = {{first, sans}, {second, mono}};
    const ShapedLine line = db().shapeLine(segments);
    // Three runs: the a in Liberation Sans, the snowman from its DejaVu fallback within the same
    // segment, and bc in the monospace bold face.
    ASSERT_EQ(line.runs.size(), 3u);
    EXPECT_EQ(line.runs[0].segment, 0u);
    EXPECT_EQ(line.runs[0].face, sans.face);
    EXPECT_EQ(line.runs[1].segment, 0u);
    EXPECT_EQ(line.runs[1].face.family, "DejaVu Sans");  // the snowman's fallback
    // Clusters count from the start of the run's own segment: the snowman follows the one-byte a,
    // so its cluster is 1.
    EXPECT_EQ(line.runs[1].glyphs.at(0).cluster, 1u);
    EXPECT_EQ(line.runs[2].segment, 1u);
    EXPECT_EQ(line.runs[2].face.postScriptName, "LiberationMono-Bold");
    ASSERT_EQ(line.runs[2].glyphs.size(), 2u);
    // The mono segment is 10 px, so its 0.6 em advance is 6 px; x counts from the line's start
    // across segments, so the line ends one advance past the last glyph's x.
    EXPECT_NEAR(line.runs[2].glyphs[1].x - line.runs[2].glyphs[0].x, 6, 0.01);
    EXPECT_NEAR(line.advance, line.runs[2].glyphs[1].x + 6, 0.01);
    // DejaVu Sans reaches higher than Liberation Sans at the same size: the line takes the larger.
    const LineSegment alone[] = {{"a", sans}};
    // The line's ascent is the largest of the faces used, so the DejaVu fallback lifts it above a
    // line set in Liberation Sans alone.
    EXPECT_GT(line.ascent, db().shapeLine(alone).ascent);

    // Without outlines the same glyphs stand in the same places.
    const ShapedLine placed = db().shapeLine(segments, "en", GlyphOutlines::omitted);
    ASSERT_EQ(placed.runs.size(), line.runs.size());
    EXPECT_EQ(placed.advance, line.advance);
    for (std::size_t r = 0; r < line.runs.size(); ++r) {
        ASSERT_EQ(placed.runs[r].glyphs.size(), line.runs[r].glyphs.size());
        EXPECT_EQ(placed.runs[r].face, line.runs[r].face);
        for (std::size_t g = 0; g < line.runs[r].glyphs.size(); ++g) {
            const ShapedGlyph &with = line.runs[r].glyphs[g], &without = placed.runs[r].glyphs[g];
            EXPECT_FALSE(with.outline.empty());
            EXPECT_TRUE(without.outline.empty());
            EXPECT_EQ(std::tie(without.glyphId, without.cluster, without.x, without.y, without.advance),
                      std::tie(with.glyphId, with.cluster, with.x, with.y, with.advance));
        }
    }
}

TEST(FontFamilyListTest, SplitsAndUnquotes) {
    EXPECT_EQ(parseFamilyList("'Times New Roman', serif"), (std::vector<std::string>{"Times New Roman", "serif"}));
    // Blanks and quotes go from each piece, and the empty pieces between doubled or trailing
    // commas are dropped.
    EXPECT_EQ(parseFamilyList(" \"A B\" ,C,, "), (std::vector<std::string>{"A B", "C"}));
    EXPECT_TRUE(parseFamilyList("").empty());
}

TEST(Utf8DecoderTest, ReplacesMalformedSequences) {
    // A byte that starts no valid sequence becomes U+FFFD, three bytes in UTF-8, one replacement
    // per bad byte.
    EXPECT_EQ(toValidUtf8("a\xff" "b"), "a\xef\xbf\xbd" "b");
    // The lead needs three bytes but only two remain, so it is replaced alone; the continuation
    // byte left over starts no sequence and is replaced as well.
    EXPECT_EQ(toValidUtf8("\xe2\x98"), "\xef\xbf\xbd\xef\xbf\xbd");  // cut short
    // These bytes decode to a surrogate, which is rejected, so each of the three bytes is then
    // replaced on its own.
    EXPECT_EQ(toValidUtf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // surrogate
    const auto chars = decodeUtf8("a\xc3\xa9\xf0\x9f\x98\x80");
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[1].codepoint, U'\u00e9');
    EXPECT_EQ(chars[2].codepoint, U'\U0001F600');
    // Offsets are byte positions: the a takes 1 byte and the next character 2, so the four-byte
    // character starts at 3.
    EXPECT_EQ(chars[2].offset, 3u);
}

}  // namespace
}  // namespace qv::fonts
