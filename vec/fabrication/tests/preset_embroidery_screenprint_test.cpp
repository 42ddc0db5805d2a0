// The presets that reduce colours: embroidery threads and screen-print plates.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "preset_test_support.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/presets.h"

namespace qv::fabrication {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace qv::fabrication::testing;

// std::to_string writes six decimals, so the attributes come out as x='10.000000' and the like.
std::string rect(double x, double y, double w, double h, const char* fill) {
    return "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + std::to_string(w) +
           "' height='" + std::to_string(h) + "' fill='" + fill + "'/>";
}

// One 100-unit square per colour in a row, 10 units apart.
std::string colour_bars(const std::vector<const char*>& colours) {
    std::string body;
    // The i-th square starts at x = 10 + 110i and the canvas is 110n + 10 wide, so eight colours
    // need 890 units.
    for (std::size_t i = 0; i < colours.size(); ++i) body += rect(10 + double(i) * 110, 10, 100, 100, colours[i]);
    return svg_doc(body, double(colours.size()) * 110 + 10, 200);
}

TEST(EmbroideryPreset, SizesTheDesignFor3Point5InchesUnlessTold) {
    struct Case {
        std::optional<double> width;
        const char* units;
        double mm;
        double in;
        const char* attribute;
    };
    // With no width the design is 3.5 in, 88.9 mm; 100 mm reports 3.94 in, which is 100 / 25.4
    // rounded to two places; 4 in is 101.6 mm. The SVG width attribute is in millimetres in every
    // case.
    const Case cases[] = {{std::nullopt, "in", 88.9, 3.5, "width=\"88.9mm\""},
                          {100.0, "mm", 100, 3.94, "width=\"100mm\""},
                          {4.0, "in", 101.6, 4, "width=\"101.6mm\""}};
    const std::string input = svg_doc(rect(100, 100, 400, 300, "#cc0000"), 1000, 500);
    for (const auto& c : cases) {
        PresetSpec spec = spec_for("embroidery_prep");
        spec.physical_width = c.width;
        spec.units = c.units;
        const PresetBundle bundle = presets_apply(input, spec);
        EXPECT_EQ(bundle.metadata["physical_width_mm"].get<double>(), c.mm);
        EXPECT_EQ(bundle.metadata["physical_width_in"].get<double>(), c.in);
        EXPECT_THAT(bundle.preview_svg, HasSubstr(c.attribute));
    }
    // the EPS page is the design's physical size: 88.9 mm is 252 points
    const PresetBundle bundle = presets_apply(input, spec_for("embroidery_prep"));
    // 252 points is 3.5 in times 72; the 1000 by 500 canvas keeps its aspect, so the height is
    // half of that, 126.
    EXPECT_EQ(eps_bounding_box(archive_entry(bundle, "embroidery_prep.eps")), "%%HiResBoundingBox: 0.00 0.00 252.00 126.00");
    EXPECT_EQ(bundle.files, (std::vector<std::string>{"embroidery_prep.svg", "embroidery_prep.eps", "digitizer_spec.json"}));
}

TEST(EmbroideryPreset, PrunesSpecksBySideAndByArea) {
    // 1000 units at 88.9 mm: 0.0889 mm per unit
    const std::string input = svg_doc(rect(10, 10, 8, 8, "#ff0000") +      // 0.71 mm across
                                          rect(100, 10, 20, 2, "#ff0000") +  // 0.32 mm²
                                          rect(200, 10, 20, 10, "#ff0000"),  // 1.58 mm², kept
                                      1000, 500);
    const PresetBundle bundle = presets_apply(input, spec_for("embroidery_prep"));
    // Of the three rectangles only the 20 by 10 one survives; 0.89 matches its shorter side, 10
    // units times 0.0889 mm rounded, and the value turns null once nothing survives.
    EXPECT_EQ(bundle.metadata["pruned_speckle_count"], 2);
    EXPECT_EQ(bundle.metadata["min_feature_mm"].get<double>(), 0.89);
    EXPECT_EQ(bundle.audit.total_paths, 1u);

    const PresetBundle specks = presets_apply(svg_doc(rect(10, 10, 8, 8, "#ff0000"), 1000, 500), spec_for("embroidery_prep"));
    // A design of specks alone yields no threads and no paths, and raises no warning about it.
    EXPECT_TRUE(specks.metadata["min_feature_mm"].is_null());
    EXPECT_EQ(specks.metadata["thread_count"], 0);
    EXPECT_EQ(specks.audit.total_paths, 0u);
    EXPECT_TRUE(specks.warnings.empty());
}

TEST(EmbroideryPreset, CountsShapesWithNoPartAMillimetreWide) {
    // 1000 units at 100 mm: ten units to the millimetre
    PresetSpec spec = spec_for("embroidery_prep");
    spec.physical_width = 100;
    spec.units = "mm";
    const std::string ring = "<circle cx='250' cy='250' r='145' stroke='#0000ff' stroke-width='9' fill='none'/>";
    const std::string tailed = "<path d='M 500 500 H 700 V 700 H 602.5 V 950 H 597.5 V 700 H 500 Z' fill='#00aa00'/>";
    // At ten units per mm the ring's stroke is 0.9 mm wide all round, while the tailed shape is a
    // 20 mm square with a 5-unit, 0.5 mm tail; one shape is counted between the two.
    const PresetBundle bundle = presets_apply(svg_doc(ring + tailed, 1000, 1000), spec);
    EXPECT_EQ(bundle.metadata["thin_feature_warnings"], 1);
    ASSERT_EQ(bundle.warnings.size(), 1u);
    EXPECT_EQ(bundle.warnings[0],
              "1 shape(s) contain sections narrower than 1.0 mm \u2014 widen satin columns to prevent thread breaks.");
}

TEST(EmbroideryPreset, WarnsOfSmallTextBeforeThinFeatures) {
    const std::string input = svg_doc(
        "<text x='10' y='100' font-size='12px' fill='#000'>a</text>"
        "<text x='10' y='200' fill='#000'>b</text>"
        "<text x='10' y='300' font-size='large' fill='#000'>c</text>"
        "<rect x='500' y='10' width='5' height='400' fill='#ff0000'/>",
        1000, 500);
    const PresetBundle bundle = presets_apply(input, spec_for("embroidery_prep"));
    // At 0.0889 mm per unit the 12px text and the unsized text give the two height warnings; text
    // sized with the keyword large adds none; the 5-unit bar's thin-feature warning follows the
    // text warnings, and metadata carries the same list.
    ASSERT_EQ(bundle.warnings.size(), 3u);
    EXPECT_EQ(bundle.warnings[0], "Text element height ~0.77 mm is below 5.0 mm minimum stitch legibility threshold.");
    EXPECT_EQ(bundle.warnings[1], "Text element height ~1.02 mm is below 5.0 mm minimum stitch legibility threshold.");
    EXPECT_THAT(bundle.warnings[2], ::testing::StartsWith("1 shape(s) contain sections narrower"));
    EXPECT_EQ(bundle.metadata["warnings"], nlohmann::json(bundle.warnings));
}

TEST(EmbroideryPreset, ThreadLimitDefaultsToSixAndIsClamped) {
    const std::string input =
        colour_bars({"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#800000", "#008000"});
    struct Case {
        std::optional<uint64_t> max_colors;
        int limit;
        int threads;
    };
    // Eight colours: the unset limit gives 6 threads, 30 is clamped to 12 so all 8 fit, and 0 is
    // raised to 1.
    for (const Case c : {Case{std::nullopt, 6, 6}, Case{30, 12, 8}, Case{0, 1, 1}}) {
        PresetSpec spec = spec_for("embroidery_prep");
        spec.max_colors = c.max_colors;
        const PresetBundle bundle = presets_apply(input, spec);
        EXPECT_EQ(bundle.metadata["max_colors"], c.limit);
        EXPECT_EQ(bundle.metadata["thread_count"], c.threads);
        EXPECT_EQ(bundle.metadata["threads"].size(), std::size_t(c.threads));
    }
}

// White, yellow and black art on a 200 by 100 canvas.
const std::string kThreeInks = svg_doc(rect(10, 10, 40, 40, "#000000") + rect(60, 10, 40, 40, "#ffffff") +
                                           rect(110, 10, 40, 40, "#ffff00"),
                                       200, 100);

TEST(ScreenprintPreset, PlatesRunFromLightestToDarkestAfterTheUnderbase) {
    const PresetBundle bundle = presets_apply(kThreeInks, spec_for("screenprint_dtf"));
    // Plates run white, yellow, black, lightest first, after the underbase; color_specs follow the
    // same order.
    EXPECT_THAT(bundle.files, ElementsAre("00_underbase.svg", "01_ffffff.svg", "02_ffff00.svg", "03_000000.svg",
                                          "composite_cmyk.eps", "manifest.json"));
    ASSERT_EQ(bundle.color_specs.size(), 3u);
    EXPECT_EQ(bundle.color_specs[2].hex, "#000000");
    EXPECT_EQ(bundle.color_specs[0].role, "spot-ink");
    const nlohmann::json manifest = nlohmann::json::parse(archive_entry(bundle, "manifest.json"));
    // manifest.json parses back to exactly the bundle metadata.
    EXPECT_EQ(manifest, bundle.metadata);
    EXPECT_EQ(manifest["choke_pt"], 0.5);
    EXPECT_EQ(manifest["trap_pt"], 0.0);
    EXPECT_EQ(manifest["ink_count"], 3);
    EXPECT_EQ(manifest["plates"][1]["filename"], "02_ffff00.svg");
    EXPECT_EQ(manifest["plates"][1]["elements"], 1);
    EXPECT_EQ(manifest["plates"][1]["pantone_pms"]["note"], "Closest PMS Coated reference (approximate)");
    // The three 40 by 40 squares do not overlap, so the union is 3 times 1600.
    EXPECT_NEAR(manifest["union_area_px2"].get<double>(), 3 * 1600, 1);
    // the composite carries neither the underbase nor the marks
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("underbase")));
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("registration")));
    // The registration marks go on the plates instead, as the white plate's reg-cross-4 shows.
    EXPECT_THAT(archive_entry(bundle, "01_ffffff.svg"), HasSubstr("reg-cross-4"));
}

TEST(ScreenprintPreset, ChokeShrinksTheUnderbaseByAtLeastAQuarterUnit) {
    struct Case {
        double choke_pt;
        double shrink;
    };
    const std::string square = svg_doc(rect(20, 20, 40, 40, "#ff0000"), 100, 100);
    // Shrink is per side in canvas units: 0.5 pt is 2/3 unit at 4/3 units per point; 0.1 pt would
    // be 0.13 but is raised to the quarter-unit floor; 0 and -1 leave the square whole. For
    // example 0.5 gives a 38.67 side and about 1495 square units.
    for (const Case c : {Case{0.5, 2.0 / 3.0}, Case{0.1, 0.25}, Case{0, 0}, Case{-1, 0}}) {
        PresetSpec spec = spec_for("screenprint_dtf");
        spec.choke_pt = c.choke_pt;
        const PresetBundle bundle = presets_apply(square, spec);
        const double side = 40 - 2 * c.shrink;
        EXPECT_NEAR(bundle.metadata["underbase_area_px2"].get<double>(), side * side, 0.5) << c.choke_pt;
        // The choke is echoed as given, even the negative -1.
        EXPECT_EQ(bundle.metadata["choke_pt"], c.choke_pt);
        EXPECT_TRUE(bundle.warnings.empty());
    }
}

TEST(ScreenprintPreset, AChokeWiderThanTheArtLeavesOnlyMarksAndAWarning) {
    PresetSpec spec = spec_for("screenprint_dtf");
    spec.choke_pt = 20;
    // A 20 pt choke takes about 26.7 units off each side of a bar only 4 units tall, so nothing of
    // the underbase remains.
    const PresetBundle bundle = presets_apply(svg_doc(rect(20, 20, 60, 4, "#ff0000"), 100, 100), spec);
    EXPECT_EQ(bundle.warnings, std::vector<std::string>{
                                   "White underbase completely eroded under 20.00 pt choke; reduce choke_pt for fine lines."});
    EXPECT_EQ(bundle.metadata["warnings"], nlohmann::json(bundle.warnings));
    const std::string underbase = archive_entry(bundle, "00_underbase.svg");
    EXPECT_THAT(underbase, Not(HasSubstr("white-underbase")));
    // The underbase file is still written, holding its registration marks but no white shape.
    EXPECT_THAT(underbase, HasSubstr("reg-circle-1"));
    EXPECT_EQ(bundle.metadata["underbase_area_px2"], 0.0);
}

TEST(ScreenprintPreset, WithoutUnderbaseThereIsNoUnderbaseFileOrArea) {
    PresetSpec spec = spec_for("screenprint_dtf");
    spec.include_underbase = false;
    const PresetBundle bundle = presets_apply(kThreeInks, spec);
    EXPECT_EQ(bundle.files.front(), "01_ffffff.svg");
    // Turning the underbase off zeroes both areas, the union included, not just the underbase.
    EXPECT_EQ(bundle.metadata["union_area_px2"], 0.0);
    EXPECT_EQ(bundle.metadata["underbase_area_px2"], 0.0);
}

TEST(ScreenprintPreset, TrapsSpreadEveryPlateButTheDarkest) {
    struct Case {
        double trap_pt;
        bool trapped;
    };
    // two separate squares of each colour, so an untrapped plate holds two shapes
    const std::string input = svg_doc(rect(10, 10, 30, 30, "#ffff00") + rect(10, 50, 30, 30, "#ffff00") +
                                          rect(60, 10, 30, 30, "#000000") + rect(60, 50, 30, 30, "#000000"),
                                      100, 100);
    // 0.03 pt is too small to count as a trap while 0.5 pt traps the yellow plate; the black
    // plate, being darkest, is never trapped and keeps its two squares.
    for (const Case c : {Case{0, false}, Case{0.03, false}, Case{0.5, true}}) {
        PresetSpec spec = spec_for("screenprint_dtf");
        spec.trap_pt = c.trap_pt;
        const PresetBundle bundle = presets_apply(input, spec);
        const auto& plates = bundle.metadata["plates"];
        ASSERT_EQ(plates.size(), 2u);
        // A trapped plate reports its two squares as a single element.
        EXPECT_EQ(plates[0]["elements"], c.trapped ? 1 : 2) << c.trap_pt;
        EXPECT_EQ(plates[1]["elements"], 2);
        const std::string yellow = archive_entry(bundle, "01_ffff00.svg");
        EXPECT_EQ(yellow.find("plate-1-trapped") != std::string::npos, c.trapped) << c.trap_pt;
        EXPECT_THAT(archive_entry(bundle, "02_000000.svg"), Not(HasSubstr("trapped")));
        if (c.trapped) {
            const ShapeList shapes = shapes_of(yellow);
            const auto box = path_bounds(shapes.front().path);
            // The spread moves the left edge out by 2/3 unit, the same points-to-units conversion
            // as the choke.
            EXPECT_NEAR(box->x0, 10 - 2.0 / 3.0, 0.02);
        }
    }
}

TEST(ScreenprintPreset, RegistrationMarksScaleWithTheShorterSide) {
    // 1000 by 500: s = 15, radius 6.75 at 12 units in, stroke 1.2
    const PresetBundle large = presets_apply(svg_doc(rect(100, 100, 200, 200, "#ff0000"), 1000, 500), spec_for("screenprint_dtf"));
    const std::string plate = archive_entry(large, "01_ff0000.svg");
    // The circle path starts at its rightmost point, 12 + 6.75 = 18.75; the cross at 988, 488 is
    // 12 units in from the far corner and reaches 9.45 units each way.
    EXPECT_THAT(plate, HasSubstr("d=\"M 18.75 12 C 18.75 15.73 "));
    EXPECT_THAT(plate, HasSubstr("d=\"M 978.55 488 L 997.45 488 M 988 478.55 L 988 497.45\""));
    EXPECT_THAT(plate, HasSubstr("stroke-width=\"1.2\""));
    // 100 by 100: the least size s = 8, radius 3.6 at 6.4 units in, stroke 0.75
    const PresetBundle small = presets_apply(svg_doc(rect(20, 20, 40, 40, "#ff0000")), spec_for("screenprint_dtf"));
    const std::string small_plate = archive_entry(small, "01_ff0000.svg");
    // Here 6.4 + 3.6 = 10 gives the circle's starting x.
    EXPECT_THAT(small_plate, HasSubstr("d=\"M 10 6.4 C"));
    EXPECT_THAT(small_plate, HasSubstr("stroke-width=\"0.75\""));

    PresetSpec no_marks = spec_for("screenprint_dtf");
    no_marks.include_registration_marks = false;
    // With marks off, neither the plate nor the underbase carries registration elements.
    const PresetBundle bare = presets_apply(svg_doc(rect(20, 20, 40, 40, "#ff0000")), no_marks);
    EXPECT_THAT(archive_entry(bare, "01_ff0000.svg"), Not(HasSubstr("registration")));
    EXPECT_THAT(archive_entry(bare, "00_underbase.svg"), Not(HasSubstr("registration")));
}

TEST(ScreenprintPreset, InkLimitDefaultsToFourAndIsClamped) {
    const std::string input = colour_bars({"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff"});
    struct Case {
        std::optional<uint64_t> max_colors;
        int limit;
        int inks;
    };
    // Five colours: unset gives 4 inks, 20 is clamped to 8 so all 5 stay, and 0 is raised to 1.
    for (const Case c : {Case{std::nullopt, 4, 4}, Case{20, 8, 5}, Case{0, 1, 1}}) {
        PresetSpec spec = spec_for("screenprint_dtf");
        spec.max_colors = c.max_colors;
        const PresetBundle bundle = presets_apply(input, spec);
        EXPECT_EQ(bundle.metadata["max_colors"], c.limit);
        EXPECT_EQ(bundle.metadata["ink_count"], c.inks);
    }
}

TEST(ScreenprintPreset, StrokedLinesGetPlatesAndTheCompositeIsSizedWhenAsked) {
    PresetSpec spec = spec_for("screenprint_dtf");
    spec.physical_width = 10;
    spec.units = "cm";  // falls back to inches
    const PresetBundle bundle =
        presets_apply(svg_doc("<path d='M 10 50 L 90 50' stroke='#008000' stroke-width='6' fill='none'/>"), spec);
    // A stroke-only line with no fill still gets its own ink plate.
    EXPECT_EQ(bundle.metadata["ink_count"], 1);
    EXPECT_THAT(bundle.preview_svg, HasSubstr("width=\"10in\""));
    const std::string eps = archive_entry(bundle, "composite_cmyk.eps");
    // 10 in at 72 points per inch gives the 720-point box, square like the 100 by 100 canvas.
    EXPECT_EQ(eps_bounding_box(eps), "%%HiResBoundingBox: 0.00 0.00 720.00 720.00");
    EXPECT_THAT(eps, HasSubstr("setcmykcolor"));
}

}  // namespace
}  // namespace qv::fabrication
