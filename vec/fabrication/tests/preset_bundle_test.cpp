// The frame every preset shares: the registry, units, colour specifications and the archive,
// the archive checked with the system's own ZIP readers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "preset_test_support.h"
#include "vec/fabrication/bundle_zip.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/presets.h"

namespace qv::fabrication {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace qv::fabrication::testing;

// The registry holds exactly five presets in a fixed order; the checks pin a name, default widths
// and units, and the output list of particular entries.
TEST(PresetRegistry, ListsTheFivePresetsInOrderWithTheirDefaults) {
    const auto& presets = presets_list();
    ASSERT_EQ(presets.size(), 5u);
    std::vector<std::string> ids;
    for (const auto& preset : presets) ids.push_back(preset.id);
    EXPECT_THAT(ids, ElementsAre("cricut_vinyl", "lightburn_laser", "screenprint_dtf", "embroidery_prep",
                                 "journal_patent"));
    EXPECT_EQ(presets[1].name, "LightBurn Laser / CNC");
    EXPECT_EQ(presets[1].default_width, 100);
    EXPECT_EQ(presets[1].default_units, "mm");
    EXPECT_THAT(presets[2].outputs, ElementsAre("00_underbase.svg", "plates/*.svg", "composite_cmyk.eps", "manifest.json"));
    EXPECT_EQ(presets[4].default_width, 170);
    // A second call hands back the very same object, so the list is stored once and not rebuilt
    // per call.
    EXPECT_EQ(&presets_list(), &presets);
}

TEST(PresetDispatcher, TrimsAndLowerCasesTheIdAndNamesAnUnknownOne) {
    const std::string art = svg_doc("<rect x='10' y='10' width='20' height='20' fill='#ff0000'/>");
    PresetSpec spec = spec_for(" Cricut_Vinyl ");
    EXPECT_EQ(presets_apply(art, spec).preset_id, "cricut_vinyl");
    // Trimming covers Unicode whitespace such as the ideographic space and a line break, not only
    // ASCII spaces.
    spec.preset_id = "\u3000LIGHTBURN_LASER\n";
    EXPECT_EQ(presets_apply(art, spec).preset_id, "lightburn_laser");
    // Each rejected id is quoted trimmed and lower-cased: a hyphen is not turned into an
    // underscore, the empty id is quoted as '', and the accented capital É stays capital while the
    // rest is lower-cased.
    for (const auto& [id, quoted] : {std::pair{"cricut-vinyl", "cricut-vinyl"}, std::pair{"", ""}, std::pair{" \u00c9MBROIDERY ", "\u00c9mbroidery"}}) {
        spec.preset_id = id;
        try {
            presets_apply(art, spec);
            // ADD_FAILURE rather than FAIL keeps the loop going through the remaining ids.
            ADD_FAILURE() << id;
        } catch (const FabricationError& error) {
            EXPECT_EQ(error.message(), std::string("Unknown preset_id '") + quoted +
                                           "'. Expected one of: cricut_vinyl, lightburn_laser, screenprint_dtf, "
                                           "embroidery_prep, journal_patent.");
        }
    }
}

TEST(PresetUnits, InchSpellingsAndMillimetresResolveOtherTextFallsBack) {
    struct Case {
        const char* units;
        const char* fallback;
        const char* expected;
    };
    // Inch spellings and mm resolve whatever their case or surrounding spaces; cm and millimetres
    // are not recognised and take the fallback; an empty unit resolves the fallback itself, where
    // MM and Mmx give mm but m gives in.
    const Case cases[] = {
        {"INCHES", "mm", "in"}, {" inch ", "mm", "in"}, {"in", "mm", "in"},   {"MM", "in", "mm"},
        {"\u00a0mm\u3000", "in", "mm"}, {"cm", "in", "in"}, {"cm", "mm", "mm"}, {"", "MM", "mm"},
        {"", "Mmx", "mm"},       {"", "m", "in"},       {"millimetres", "in", "in"},
    };
    for (const auto& c : cases) EXPECT_EQ(presets_resolve_units(c.units, c.fallback), c.expected) << c.units << " / " << c.fallback;
}

TEST(PresetUnits, OnlyAFinitePositiveWidthIsUsable) {
    EXPECT_EQ(presets_usable_width(12.5), 12.5);
    // The result is an optional: empty, zero, negative, infinite and NaN widths all yield no
    // value, while 12.5 comes back unchanged.
    for (const std::optional<double> width : {std::optional<double>{}, std::optional<double>(0.0),
                                              std::optional<double>(-3.0), std::optional<double>(INFINITY),
                                              std::optional<double>(NAN)})
        EXPECT_FALSE(presets_usable_width(width));
}

TEST(PresetColorSpecs, OneEntryPerColourInFirstSeenOrderFillBeforeStroke) {
    // Colours are lower-cased before comparing, so #FF0000 and #ff0000 are one entry, and
    // fill-opacity does not split a colour; within a shape the fill comes before the stroke, which
    // puts green second.
    const ShapeList shapes = shapes_of(svg_doc(
        "<rect width='10' height='10' fill='#FF0000' stroke='#00ff00'/>"
        "<rect x='20' width='10' height='10' fill='#ff0000' fill-opacity='0.5'/>"
        "<rect x='40' width='10' height='10' fill='#0000ff' stroke='#ff0000'/>"
        "<rect x='60' width='10' height='10' fill='#00ff00'/>"));
    const auto specs = presets_build_color_specs(shapes, "vinyl-cut");
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].hex, "#ff0000");
    EXPECT_EQ(specs[1].hex, "#00ff00");
    EXPECT_EQ(specs[2].hex, "#0000ff");
    EXPECT_EQ(specs[0].role, "vinyl-cut");
    // Pure red converts to CMYK 0, 1, 1, 0, and the role is the one passed as the second argument.
    EXPECT_EQ(specs[0].cmyk, (std::array<double, 4>{0, 1, 1, 0}));
    EXPECT_FALSE(specs[0].pantone_pms.code.empty());
    EXPECT_TRUE(presets_build_color_specs({}, "x").empty());
}

TEST(PresetColorSpecs, NonFiniteCmykValuesBecomeNull) {
    // Non-finite channels dump as null; the finite 1 is written 1.0 because the values are
    // doubles.
    EXPECT_EQ(preset_color_cmyk_to_json({0.5, NAN, INFINITY, 1}).dump(), "[0.5,null,null,1.0]");
}

TEST(PresetJsonFiles, AreIndentedByTwoWithoutAFinalLineBreakAndKeepFloatsAsFloats) {
    const nlohmann::json value = {{"zeta", 100.0}, {"alpha", 2}, {"list", {1.5}}};
    // Keys come out sorted, so alpha leads; 100.0 keeps its fraction while the integer 2 does not,
    // and there is no trailing newline.
    EXPECT_EQ(presets_json_file(value), "{\n  \"alpha\": 2,\n  \"list\": [\n    1.5\n  ],\n  \"zeta\": 100.0\n}");
}

TEST(BundleArchive, ARepeatedNameFailsTheWholeArchive) {
    try {
        // The duplicate third entry makes the whole build throw, with the message of the failing
        // start_file step, rather than return a partial archive.
        presets_build_zip({{"a.svg", "1"}, {"b.svg", "2"}, {"a.svg", "3"}});
        FAIL() << "a repeated name was accepted";
    } catch (const FabricationError& error) {
        EXPECT_STREQ(error.what(), "ZIP start_file 'a.svg' failed: Duplicate filename: a.svg");
    }
}

TEST(BundleArchive, ReadersSeeDeflatedRegularFilesOf1980WithTheirBytes) {
    const std::string large(20000, 'q');
    const std::vector<PresetFile> files{{"b.json", "{\n  \"x\": 1\n}"}, {"a/empty.txt", ""}, {"large.txt", large}};
    const auto bytes = presets_build_zip(files);
    ScratchFolder folder;
    const std::string zip = folder.write("t.zip", std::string(bytes.begin(), bytes.end())).string();

    const ToolOutput test = run_tool("unzip -t '" + zip + "'");
    EXPECT_EQ(test.status, 0);
    EXPECT_THAT(test.out, HasSubstr("No errors detected"));

    const ToolOutput info = run_tool("zipinfo '" + zip + "'");
    ASSERT_EQ(info.status, 0);
    for (const char* name : {"b.json", "a/empty.txt", "large.txt"})
        EXPECT_THAT(info.out, ::testing::ContainsRegex(std::string("-rw-r--r-- .* defN 80-Jan-01 00:00 ") + name))
            << info.out;
    EXPECT_EQ(run_tool("unzip -p '" + zip + "' large.txt").out, large);
    EXPECT_EQ(run_tool("unzip -p '" + zip + "' b.json").out, files[0].bytes);
    EXPECT_LT(bytes.size(), 1000u);  // the run of one letter really was deflated

    // Building the same files again gives byte-identical output.
    EXPECT_EQ(presets_build_zip(files), bytes);
}

}  // namespace
}  // namespace qv::fabrication
