// The cutting presets: vinyl and laser, with the background rule every preset shares.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "preset_test_support.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/presets.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace qv::fabrication::testing;

// A light grey rect that covers the whole 100 by 100 default document.
const std::string kCanvasRect = "<rect width='100' height='100' fill='#eeeeee'/>";

// The plate check below runs after the variant has been set to "patent". It therefore shows
// stripping in the journal preset's patent output, while the default journal output keeps the
// plate, as the next test shows.
TEST(PresetBackground, ACanvasPlateIsStrippedButALeadingBadgeCircleStaysInEveryPreset) {
    // The circle's box touches every edge, but a quarter of the canvas is outside it.
    const std::string badge = svg_doc("<circle cx='50' cy='50' r='50' fill='#204080'/>");
    const std::string plate = svg_doc(kCanvasRect);
    for (const char* id : {"cricut_vinyl", "lightburn_laser", "screenprint_dtf", "embroidery_prep", "journal_patent"}) {
        PresetSpec spec = spec_for(id);
        // The first call uses each preset's default variant; the second repeats it with the
        // "patent" variant.
        EXPECT_GT(presets_apply(badge, spec).audit.total_paths, 0u) << id;
        spec.variant = "patent";
        EXPECT_GT(presets_apply(badge, spec).audit.total_paths, 0u) << id << " patent";
        EXPECT_EQ(presets_apply(plate, spec).audit.total_paths, 0u) << id;
    }
}

// Strip_background is optional. When unset, vinyl strips the plate and the journal output keeps
// it. An explicit false keeps the plate in vinyl, and an explicit true strips it in the journal
// output.
TEST(PresetBackground, AbsentStripsInVinylAndKeepsInTheJournalFalseKeepsEverywhere) {
    const std::string plate = svg_doc(kCanvasRect);
    const PresetBundle stripped = presets_apply(plate, spec_for("cricut_vinyl"));
    EXPECT_EQ(stripped.audit.total_paths, 0u);
    EXPECT_TRUE(stripped.color_specs.empty());
    // When stripping leaves nothing, this single warning is the only one reported.
    EXPECT_EQ(stripped.warnings, std::vector<std::string>{"No cuttable shapes remain after background stripping."});

    PresetSpec keep = spec_for("cricut_vinyl");
    keep.strip_background = false;
    const PresetBundle kept = presets_apply(plate, keep);
    EXPECT_EQ(kept.audit.total_paths, 1u);
    EXPECT_TRUE(kept.warnings.empty());

    PresetSpec journal = spec_for("journal_patent");
    EXPECT_EQ(presets_apply(plate, journal).audit.total_paths, 1u);
    journal.strip_background = true;
    EXPECT_EQ(presets_apply(plate, journal).audit.total_paths, 0u);
}

// The half-transparent fill and the open stroked line check that vinyl output is fully opaque and
// that every stroke is expanded into a closed filled outline.
TEST(VinylPreset, WritesOpaqueClosedOutlinesAndItsAuditWithMetadata) {
    const std::string input = svg_doc(
        "<rect x='10' y='10' width='30' height='30' fill='#ff0000' fill-opacity='0.5'/>"
        "<path d='M 60 60 L 90 60' stroke='#00aa00' stroke-width='4' fill='none'/>", 100, 50);
    const PresetBundle bundle = presets_apply(input, spec_for("cricut_vinyl"));
    EXPECT_EQ(bundle.preset_id, "cricut_vinyl");
    EXPECT_EQ(bundle.preset_name, "Cricut / Vinyl Cutter");
    EXPECT_EQ(bundle.files, (std::vector<std::string>{"cricut_cut.svg", "preflight_audit.json"}));
    // No width is requested, so 3.5 inches is used, and the 100 by 50 drawing gets a 1.75 inch
    // height. The view box keeps the drawing units.
    EXPECT_THAT(bundle.preview_svg, HasSubstr("width=\"3.5in\" height=\"1.75in\" viewBox=\"0.00 0.00 100.00 50.00\""));
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("opacity")));
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("stroke=")));
    // Both counters are zero, which shows the stroked line was turned into a closed area instead
    // of left as an open path.
    EXPECT_EQ(bundle.audit.open_paths, 0u);
    EXPECT_EQ(bundle.audit.unexpanded_strokes, 0u);
    EXPECT_EQ(bundle.metadata.dump(),
              "{\"gradients_flattened\":true,\"physical_width\":3.5,\"text_outlined\":true,\"units\":\"in\"}");
    ASSERT_EQ(bundle.color_specs.size(), 2u);
    // The expanded line keeps its stroke colour, now as the second fill colour.
    EXPECT_EQ(bundle.color_specs[1].hex, "#00aa00");

    // The archived SVG is byte-for-byte the preview.
    EXPECT_EQ(archive_entry(bundle, "cricut_cut.svg"), bundle.preview_svg);
    const std::string audit = archive_entry(bundle, "preflight_audit.json");
    // The audit file is the audit's JSON dumped with two-space indentation, and it counts both
    // shapes.
    EXPECT_EQ(audit, fabrication_audit_to_json(bundle.audit).dump(2));
    EXPECT_THAT(audit, ::testing::StartsWith("{\n  \"total_paths\": 2,\n  \"total_nodes\": "));
    EXPECT_EQ(audit.back(), '}');
}

// A missing, zero or negative width falls back to 3.5 in whatever units were asked for, so "mm"
// gives 3.5 mm with no conversion. Units are trimmed and lowercased, while an unrecognised unit
// such as "cm" is written as inches with the width unchanged. The 2:1 drawing halves every height.
TEST(VinylPreset, WidthFallsBackTo3Point5InTheRequestedUnits) {
    struct Case {
        std::optional<double> width;
        const char* units;
        const char* attributes;
    };
    const Case cases[] = {
        {std::nullopt, "in", "width=\"3.5in\" height=\"1.75in\""}, {0.0, "in", "width=\"3.5in\" height=\"1.75in\""},
        {-2.0, "in", "width=\"3.5in\" height=\"1.75in\""},          {std::nullopt, "mm", "width=\"3.5mm\" height=\"1.75mm\""},
        {12.0, "cm", "width=\"12in\" height=\"6in\""},              {200.0, " MM ", "width=\"200mm\" height=\"100mm\""},
    };
    const std::string input = svg_doc("<rect x='10' y='10' width='30' height='30' fill='#ff0000'/>", 100, 50);
    for (const auto& c : cases) {
        PresetSpec spec = spec_for("cricut_vinyl");
        spec.physical_width = c.width;
        spec.units = c.units;
        const PresetBundle bundle = presets_apply(input, spec);
        EXPECT_THAT(bundle.preview_svg, HasSubstr(c.attributes)) << c.units;
    }
}

TEST(PresetGeometry, KnockOutAndWeldRunInEachPresetsOrder) {
    // Two overlapping reds under a blue that covers part of the upper red. Knocked out first,
    // the reds are left touching without overlap and stay two shapes; welded first, they are
    // one red before the blue cuts it.
    const std::string input = svg_doc(
        "<rect x='0' y='0' width='40' height='40' fill='#ff0000'/>"
        "<rect x='30' y='0' width='40' height='40' fill='#ff0000'/>"
        "<rect x='60' y='0' width='40' height='40' fill='#0000ff'/>", 100, 40);
    struct Case {
        const char* id;
        std::size_t shapes;
    };
    // Only shapes with a fill are counted, so stroke-only shapes such as the laser's outer cut do
    // not change the count.
    for (const Case c : {Case{"cricut_vinyl", 3}, Case{"lightburn_laser", 3}, Case{"embroidery_prep", 2},
                         Case{"screenprint_dtf", 2}}) {
        std::size_t areas = 0;
        for (const auto& shape : shapes_of(presets_apply(input, spec_for(c.id)).preview_svg))
            areas += shape.fill.has_value();
        EXPECT_EQ(areas, c.shapes) << c.id;
    }
}

// Vinyl converts text to outlines. The audit therefore sees no live text, yet it does count paths.
TEST(VinylPreset, LiveTextIsCutAsOutlines) {
    const std::string input =
        svg_doc("<text x='10' y='60' font-family='DejaVu Sans' font-size='40' fill='#112233'>Hi</text>");
    const PresetBundle bundle = presets_apply(input, spec_for("cricut_vinyl"));
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("<text")));
    EXPECT_EQ(bundle.audit.live_text_count, 0u);
    EXPECT_GT(bundle.audit.total_paths, 0u);
    EXPECT_EQ(bundle.metadata["text_outlined"], true);
}

// A filled rectangle and an open stroked polyline.
const std::string kLaserArt = svg_doc(
    "<rect x='10' y='10' width='40' height='40' fill='#336699' fill-opacity='0.4'/>"
    "<polyline points='60,10 90,10 90,40' stroke='#00ff00' stroke-width='3' fill='none'/>");

// The default laser width is 100 mm for this 100-wide drawing. Cut, engrave and score groups are
// written in that order.
TEST(LaserPreset, RoutesCutEngraveAndScoreLayers) {
    const PresetBundle bundle = presets_apply(kLaserArt, spec_for("lightburn_laser"));
    const std::string& out = bundle.preview_svg;
    EXPECT_THAT(out, HasSubstr("width=\"100mm\" height=\"100mm\""));
    // Comparing the offsets of the group tags proves the order in which the layers are written.
    const auto cut = out.find("<g id=\"C00-Cut\">"), engrave = out.find("<g id=\"C01-Engrave\">"),
               score = out.find("<g id=\"C02-Score\">");
    ASSERT_NE(cut, std::string::npos);
    ASSERT_NE(engrave, std::string::npos);
    ASSERT_NE(score, std::string::npos);
    EXPECT_LT(cut, engrave);
    EXPECT_LT(engrave, score);
    const ShapeList shapes = shapes_of(out);
    // The outer cut comes first as a black 0.1-wide stroke with no fill. Next is the engraved
    // fill, forced to blue at full opacity although the input was 0.4. Last is the open polyline,
    // scored in red with round caps and joins.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].element_id, "lightburn-outer-cut");
    EXPECT_FALSE(shapes[0].fill);
    EXPECT_EQ(shapes[0].stroke->color, (RGB{0, 0, 0}));
    EXPECT_DOUBLE_EQ(shapes[0].stroke->width, 0.1);
    EXPECT_EQ(shapes[1].fill->color, (RGB{0, 0, 255}));
    EXPECT_EQ(shapes[1].fill->opacity, 1);
    EXPECT_EQ(shapes[2].stroke->color, (RGB{255, 0, 0}));
    EXPECT_EQ(shapes[2].stroke->cap, LineCap::round);
    EXPECT_EQ(shapes[2].stroke->join, LineJoin::round);
    // The colour list follows the layer order: cut, then engrave, then score.
    std::vector<std::string> hexes;
    for (const auto& spec : bundle.color_specs) hexes.push_back(spec.hex);
    EXPECT_EQ(hexes, (std::vector<std::string>{"#000000", "#0000ff", "#ff0000"}));
    EXPECT_EQ(bundle.files,
              (std::vector<std::string>{"lightburn_laser.svg", "lightburn_laser_r12.dxf", "layer_map.json"}));
}

// The layer map writes one entry per layer, each with its colour, id and operation, with the keys
// sorted.
TEST(LaserPreset, LayerMapListsTheThreeLayersWithTheWidthInMillimetres) {
    const PresetBundle bundle = presets_apply(kLaserArt, spec_for("lightburn_laser"));
    EXPECT_EQ(archive_entry(bundle, "layer_map.json"),
              "{\n"
              "  \"layers\": [\n"
              "    {\n      \"hex\": \"#000000\",\n      \"id\": \"C00\",\n      \"operation\": \"Cut / Outer Contour\"\n    },\n"
              "    {\n      \"hex\": \"#0000ff\",\n      \"id\": \"C01\",\n      \"operation\": \"Engrave / Solid Fill\"\n    },\n"
              "    {\n      \"hex\": \"#ff0000\",\n      \"id\": \"C02\",\n      \"operation\": \"Score / Open Vector Line\"\n    }\n"
              "  ],\n"
              "  \"physical_width_mm\": 100.0\n"
              "}");
}

// The DXF is checked by an external Python probe, so this test needs python3 at /usr/bin and the
// source directory macro.
TEST(LaserPreset, TheDxfReadsAsR12InMillimetresWithTheThreeLayers) {
    const PresetBundle bundle = presets_apply(kLaserArt, spec_for("lightburn_laser"));
    ScratchFolder folder;
    const auto dxf = folder.write("laser.dxf", archive_entry(bundle, "lightburn_laser_r12.dxf"));
    const ToolOutput probe = run_tool("/usr/bin/python3 " QV_SOURCE_DIR "/vec/fabrication/tests/dxf_probe.py '" +
                                      dxf.string() + "'");
    ASSERT_EQ(probe.status, 0);
    const auto drawing = nlohmann::json::parse(probe.out).at(0);
    // AC1009 is the DXF version string for R12, and an $INSUNITS value of 4 means millimetres. The
    // extents reach 100, matching the 100 mm width.
    EXPECT_EQ(drawing["version"], "AC1009");
    EXPECT_EQ(drawing["insunits"], 4);
    EXPECT_EQ(drawing["audit_errors"].size(), 0u);
    for (const char* layer : {"C00-Cut", "C01-Engrave", "C02-Score"}) EXPECT_TRUE(drawing["layers"].contains(layer)) << layer;
    EXPECT_DOUBLE_EQ(drawing["extmax"][0].get<double>(), 100);
}

// Only a path that is both open and unfilled goes to the score layer; every other case goes to
// cut.
TEST(LaserPreset, OnlyOpenUnfilledStrokesAreScoreLines) {
    struct Case {
        const char* element;
        bool score;
    };
    // The cases are a path closed with Z and a filled open path. Then comes a path whose last
    // point lies within 0.005 of its start, which counts as closed. The last case is a truly open
    // unfilled path.
    const Case cases[] = {
        {"<path d='M 10 10 L 90 10 L 90 90 Z' stroke='#000' stroke-width='2' fill='none'/>", false},
        {"<path d='M 10 10 L 90 10 L 90 90' stroke='#000' stroke-width='2' fill='#ff0'/>", false},
        {"<path d='M 10 10 L 90 10 L 10.005 10.005' stroke='#000' stroke-width='2' fill='none'/>", false},
        {"<path d='M 10 10 L 90 10 L 90 90' stroke='#000' stroke-width='2' fill='none'/>", true},
    };
    for (const auto& c : cases) {
        const std::string out = presets_apply(svg_doc(c.element), spec_for("lightburn_laser")).preview_svg;
        EXPECT_EQ(out.find("C02-Score") != std::string::npos, c.score) << c.element;
        EXPECT_EQ(out.find("C00-Cut") != std::string::npos, !c.score) << c.element;
    }
}

// The evenodd square with a hole and a separate rect must merge into the first shape, the cut
// path.
TEST(LaserPreset, TwoShapesAndAHoleShareOneCutPath) {
    const std::string input = svg_doc(
        "<path d='M 10 10 H 40 V 40 H 10 Z M 20 20 H 30 V 30 H 20 Z' fill-rule='evenodd' fill='#f00'/>"
        "<rect x='60' y='60' width='20' height='20' fill='#0f0'/>");
    const ShapeList shapes = shapes_of(presets_apply(input, spec_for("lightburn_laser")).preview_svg);
    ASSERT_GE(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].layer_id, "C00-Cut");
    std::size_t moves = 0;
    for (const auto& element : shapes[0].path) moves += std::holds_alternative<Move>(element);
    // Three subpaths are expected: the outer square, its hole, and the separate rect.
    EXPECT_EQ(moves, 3u);
}

// The width is reported in millimetres. 4 inches gives 101.6, while the unrecognised "cm" is
// treated as millimetres with no conversion. A missing, negative or zero width falls back to 100.
TEST(LaserPreset, WidthInMillimetresFromTheRequest) {
    struct Case {
        std::optional<double> width;
        const char* units;
        double mm;
    };
    const Case cases[] = {{4.0, "in", 101.6}, {4.0, "cm", 4}, {std::nullopt, "in", 100}, {-1.0, "mm", 100}, {0.0, "mm", 100}};
    for (const auto& c : cases) {
        PresetSpec spec = spec_for("lightburn_laser");
        spec.physical_width = c.width;
        spec.units = c.units;
        const PresetBundle bundle = presets_apply(kLaserArt, spec);
        EXPECT_DOUBLE_EQ(bundle.metadata["physical_width_mm"].get<double>(), c.mm) << c.units;
    }
}

// An open unfilled line alone is only scored, so no cut group is written. The layer map still
// lists all three layers, but only the score colour is used.
TEST(LaserPreset, ScoreLinesAloneMakeNoCutButTheMapKeepsAllLayers) {
    const PresetBundle bundle =
        presets_apply(svg_doc("<path d='M 10 10 L 90 90' stroke='#123' fill='none'/>"), spec_for("lightburn_laser"));
    EXPECT_THAT(bundle.preview_svg, Not(HasSubstr("C00-Cut")));
    EXPECT_EQ(bundle.metadata["layers"].size(), 3u);
    ASSERT_EQ(bundle.color_specs.size(), 1u);
    EXPECT_EQ(bundle.color_specs[0].hex, "#ff0000");
}

}  // namespace
}  // namespace qv::fabrication
