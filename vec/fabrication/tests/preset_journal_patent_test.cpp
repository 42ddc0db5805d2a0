// The journal and patent preset: editable figures with live text, and black line art.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "preset_test_support.h"
#include "vec/fabrication/presets.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace qv::fabrication::testing;

// Copies the default request for the "journal_patent" preset and sets only its variant, which
// decides whether the journal output or the patent line art is produced.
PresetSpec journal(std::string variant = "journal") {
    PresetSpec spec = spec_for("journal_patent");
    spec.variant = std::move(variant);
    return spec;
}

// The preset id never changes; only the display name shows which output was chosen.
TEST(JournalPatentPreset, OnlyTheWordPatentSelectsTheLineArt) {
    const std::string input = svg_doc("<rect x='10' y='10' width='20' height='20' fill='#ff0000'/>");
    struct Case {
        const char* variant;
        const char* name;
    };
    // Surrounding whitespace and letter case are ignored, so " Patent\t" and "PATENT" both give
    // line art. Strings that merely contain or resemble the word, such as "patent-bw" or "uspto",
    // and the empty variant all give the journal output.
    const Case cases[] = {{" Patent\t", "USPTO Patent Line Art (B&W)"},   {"PATENT", "USPTO Patent Line Art (B&W)"},
                          {"patent-bw", "Scientific Journal Editable Vector"}, {"uspto", "Scientific Journal Editable Vector"},
                          {"", "Scientific Journal Editable Vector"}};
    for (const auto& c : cases) {
        const PresetBundle bundle = presets_apply(input, journal(c.variant));
        // Streaming the variant makes a failing case name itself in the test log.
        EXPECT_EQ(bundle.preset_name, c.name) << c.variant;
        EXPECT_EQ(bundle.preset_id, "journal_patent");
    }
}

// "Alpha" sits inside a translated group and "Beta" at top level; both must survive as live text
// and be counted.
TEST(JournalPreset, CarriesLiveTextWithItsAncestorsTransformsAndCountsIt) {
    const std::string input = svg_doc(
        "<rect x='10' y='10' width='20' height='20' fill='#ff0000'/>"
        "<g id='labels' transform='translate(5 7)'><text x='1' y='2' font-size='8'>Alpha</text></g>"
        "<text x='3' y='4' font-size='8'>Beta</text>");
    const PresetBundle bundle = presets_apply(input, journal());
    // Any live text at all keeps the bundle free of warnings. Compare the no-text test below,
    // which expects exactly one.
    EXPECT_TRUE(bundle.warnings.empty());
    EXPECT_EQ(bundle.metadata["live_text_preserved"], 2);
    // The ancestor's transform is rewritten as a fresh double-quoted wrapper group without the
    // original id. The text element inside it is copied verbatim, single quotes included.
    EXPECT_THAT(bundle.preview_svg, HasSubstr("<g transform=\"translate(5 7)\"><text x='1' y='2' font-size='8'>Alpha</text></g>"));
    EXPECT_THAT(bundle.preview_svg, HasSubstr("Beta</text>"));
    // The audit count and the metadata count must agree.
    EXPECT_EQ(bundle.audit.live_text_count, 2u);
    // The journal output writes three files in this fixed order.
    EXPECT_EQ(bundle.files, (std::vector<std::string>{"journal_editable.svg", "journal_editable.eps", "journal_spec.json"}));
}

// The view box starts at 10 10 and is 100 wide on a 100-wide document, so the scale is 1. The text
// is shifted by the negative origin: the text at 15,15 lands at 5,5, just as the rect moves from
// 20 to 10.
TEST(JournalPreset, TextOfAnOffsetViewBoxMovesWithTheDrawing) {
    const std::string input = svg_doc("<rect x='20' y='20' width='20' height='20'/><text x='15' y='15'>A</text>",
                                      100, 100, " viewBox='10 10 100 100'");
    const std::string out = presets_apply(input, journal()).preview_svg;
    EXPECT_THAT(out, HasSubstr("<g id=\"preserved-text\" transform=\"scale(1.000000 1.000000) translate(-10.0000 -10.0000)\">"));
}

// Two groups of different colours and no <text> element at all.
TEST(JournalPreset, WithoutTextWarnsAndWritesTheSpecificationInKeyOrder) {
    const std::string input = svg_doc("<g id='a'><rect width='20' height='20' fill='#ff0000'/></g>"
                                      "<g id='b'><rect x='30' width='20' height='20' fill='#00ff00'/></g>");
    const PresetBundle bundle = presets_apply(input, journal());
    ASSERT_EQ(bundle.warnings.size(), 1u);
    // Only the start of the warning is fixed; the full text is read back from the bundle for the
    // JSON comparison below.
    EXPECT_THAT(bundle.warnings[0], StartsWith("0 live <text> labels found"));
    const std::string spec = archive_entry(bundle, "journal_spec.json");
    // The written specification lists its keys alphabetically with two-space indentation. The
    // warning is embedded exactly as the bundle reports it.
    EXPECT_EQ(spec, "{\n  \"layer_count\": 2,\n  \"live_text_preserved\": 0,\n  \"preset\": \"journal_patent\",\n"
                    "  \"variant\": \"journal\",\n  \"warnings\": [\n    \"" +
                        bundle.warnings[0] + "\"\n  ]\n}");
    // Re-parsing and dumping removes formatting differences, so this checks that the metadata and
    // the archived file carry the same content.
    EXPECT_EQ(bundle.metadata.dump(), nlohmann::json::parse(spec).dump());
    ASSERT_EQ(bundle.color_specs.size(), 2u);
    EXPECT_EQ(bundle.color_specs[0].role, "journal-ink");
}

// A 200 by 100 document with no physical width keeps its unitless size.
TEST(JournalPreset, HasNoPhysicalSizeUnlessAskedAndThenTheEpsHasItInPoints) {
    const std::string input = svg_doc("<rect x='10' y='10' width='50' height='20' fill='#000'/>", 200, 100);
    const PresetBundle plain = presets_apply(input, journal());
    EXPECT_THAT(plain.preview_svg, HasSubstr("width=\"200\" height=\"100\""));

    PresetSpec sized = journal();
    sized.physical_width = 80;
    sized.units = "mm";
    const PresetBundle bundle = presets_apply(input, sized);
    // An 80 mm width on a 2:1 drawing gives a 40 mm height. In the EPS the same box is in points,
    // 80 / 25.4 * 72 = 226.77 and 40 / 25.4 * 72 = 113.39.
    EXPECT_THAT(bundle.preview_svg, HasSubstr("width=\"80mm\" height=\"40mm\""));
    // 80 mm is 226.77 points
    EXPECT_EQ(eps_bounding_box(archive_entry(bundle, "journal_editable.eps")),
              "%%HiResBoundingBox: 0.00 0.00 226.77 113.39");
}

// A 1000 by 500 drawing with no width requested gets 170 mm, and the height follows the aspect
// ratio to 85 mm.
TEST(PatentPreset, WidthDefaultsTo170MillimetresAndInchesConvert) {
    const std::string input = svg_doc("<rect x='10' y='10' width='20' height='20' fill='#000'/>", 1000, 500);
    const PresetBundle bundle = presets_apply(input, journal("patent"));
    EXPECT_THAT(bundle.preview_svg, HasSubstr("width=\"170mm\" height=\"85mm\""));
    // The patent specification records the minimum stroke in points, the width in millimetres, and
    // strict black and white, with its keys sorted.
    EXPECT_EQ(archive_entry(bundle, "patent_spec.json"),
              "{\n  \"min_stroke_pt\": 0.75,\n  \"physical_width_mm\": 170.0,\n  \"preset\": \"journal_patent\",\n"
              "  \"strict_bw\": true,\n  \"variant\": \"patent\"\n}");
    EXPECT_TRUE(bundle.warnings.empty());
    EXPECT_EQ(bundle.files, (std::vector<std::string>{"patent_bw.svg", "patent_bw.eps", "patent_spec.json"}));

    PresetSpec inches = journal("patent");
    inches.physical_width = 3;
    inches.units = "in";
    // The width is always reported in millimetres, so 3 inches becomes 3 * 25.4 = 76.2.
    EXPECT_EQ(presets_apply(input, inches).metadata["physical_width_mm"].get<double>(), 3 * 25.4);
}

// Each rect tests one rule. The hairline is widened, the thick stroke is kept, light fills are
// dropped, dark fills turn black, and a grey fill survives only when the shape has no stroke.
TEST(PatentPreset, TurnsEveryShapeIntoBlackLineArtWithTheTwoLuminanceThresholds) {
    // 1000 units over 170 mm: the thinnest line is 0.2645833 / 0.17 = 1.556 units.
    const std::string input = svg_doc(
        "<rect id='hair' x='10' y='10' width='50' height='50' fill='none' stroke='#ff0000' stroke-width='1'/>"
        "<rect id='thick' x='100' y='10' width='50' height='50' fill='none' stroke='#00ff00' stroke-width='3'/>"
        "<rect id='yellow' x='200' y='10' width='50' height='50' fill='#ffff80'/>"
        "<rect id='navy' x='300' y='10' width='50' height='50' fill='#000080'/>"
        "<rect id='boxed' x='400' y='10' width='50' height='50' fill='#ffffff' stroke='#000' stroke-width='4'/>"
        "<rect id='grey-stroked' x='500' y='10' width='50' height='50' fill='#4d4d4d' stroke='#000' stroke-width='4'/>"
        "<rect id='grey' x='600' y='10' width='50' height='50' fill='#4d4d4d'/>",
        1000, 200);
    const PresetBundle bundle = presets_apply(input, journal("patent"));
    // shapes_of swaps the physical size for view-box units, so stroke widths compare in drawing
    // units.
    const ShapeList shapes = shapes_of(bundle.preview_svg);
    ASSERT_EQ(shapes.size(), 7u);
    // A missing id records a failure and falls back to the first shape. This lets the remaining
    // checks run, which is safe because the size was asserted above.
    auto by_id = [&](const char* id) -> const FabShape& {
        for (const auto& s : shapes)
            if (s.element_id == id) return s;
        ADD_FAILURE() << id;
        return shapes.front();
    };
    // A 1-unit stroke is below the minimum of about 1.556 units, so it is widened to that minimum
    // within the tolerance, and its colour becomes black.
    EXPECT_NEAR(by_id("hair").stroke->width, 1.56, 0.006);
    EXPECT_EQ(by_id("hair").stroke->color, (RGB{0, 0, 0}));
    EXPECT_EQ(by_id("thick").stroke->width, 3);
    // The pale yellow fill is removed and the shape is kept as a round-capped outline instead.
    EXPECT_FALSE(by_id("yellow").fill);
    EXPECT_EQ(by_id("yellow").stroke->cap, LineCap::round);
    // The dark navy fill becomes solid black and no outline is added to it.
    EXPECT_EQ(by_id("navy").fill->color, (RGB{0, 0, 0}));
    EXPECT_FALSE(by_id("navy").stroke);
    // A white fill is dropped while the existing 4-unit black stroke is kept as it is.
    EXPECT_FALSE(by_id("boxed").fill);
    EXPECT_EQ(by_id("boxed").stroke->width, 4);
    // luminance 0.30: above the stroked threshold, below the unstroked one
    EXPECT_FALSE(by_id("grey-stroked").fill);
    ASSERT_TRUE(by_id("grey").fill);
    EXPECT_EQ(by_id("grey").fill->color, (RGB{0, 0, 0}));
    // Every surviving colour collapses to black, so only one colour entry remains.
    ASSERT_EQ(bundle.color_specs.size(), 1u);
    EXPECT_EQ(bundle.color_specs[0].hex, "#000000");
    EXPECT_EQ(bundle.color_specs[0].role, "patent-bw");
}

// In the patent variant, text is not kept live.
TEST(PatentPreset, TextBecomesBlackOutlines) {
    const std::string input =
        svg_doc("<text x='10' y='60' font-family='DejaVu Sans' font-size='40' fill='#3366ff'>Fig</text>");
    const PresetBundle bundle = presets_apply(input, journal("patent"));
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("<text")));
    // At least one path shows the glyphs were converted rather than dropped. The original blue
    // must not appear anywhere in the output.
    EXPECT_GT(bundle.audit.total_paths, 0u);
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("#3366ff")));
}

}  // namespace
}  // namespace qv::fabrication
