// Every preset's bundle as the system's ZIP readers see it: a sound archive whose entries are
// the preset's files in order, deflated regular files of 1980, and the same bytes every run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "preset_test_support.h"
#include "vec/fabrication/presets.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;
using namespace qv::fabrication::testing;

// White, yellow and black shapes with a stroked line and a label: something for every preset.
const std::string kArt = svg_doc(
    "<rect x='10' y='10' width='60' height='60' fill='#000000'/>"
    "<rect x='80' y='10' width='60' height='60' fill='#ffffff'/>"
    "<circle cx='170' cy='40' r='30' fill='#ffff00'/>"
    "<text x='20' y='95' font-family='DejaVu Sans' font-size='12'>Label</text>",
    200, 100);

// One bundle to check: the preset, the variant it is asked for, and the file names its bundle must
// hold in this order.
struct Case {
    const char* id;
    const char* variant;
    std::vector<std::string> names;
};

// journal_patent is listed twice because its variant picks between the journal and the patent file
// sets.
const Case kCases[] = {
    {"cricut_vinyl", "journal", {"cricut_cut.svg", "preflight_audit.json"}},
    {"lightburn_laser", "journal", {"lightburn_laser.svg", "lightburn_laser_r12.dxf", "layer_map.json"}},
    {"screenprint_dtf", "journal",
     {"00_underbase.svg", "01_ffffff.svg", "02_ffff00.svg", "03_000000.svg", "composite_cmyk.eps", "manifest.json"}},
    {"embroidery_prep", "journal", {"embroidery_prep.svg", "embroidery_prep.eps", "digitizer_spec.json"}},
    {"journal_patent", "journal", {"journal_editable.svg", "journal_editable.eps", "journal_spec.json"}},
    {"journal_patent", "patent", {"patent_bw.svg", "patent_bw.eps", "patent_spec.json"}},
};

// The names `unzip -l` lists, in its order.
std::vector<std::string> listed_names(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string size, date, time, name;
        // An unzip -l row reads size, date, time, name; requiring the 1980-01-01 date skips the
        // header, rule and totals lines, so only entries stamped with that date are returned.
        if (words >> size >> date >> time >> name && date == "1980-01-01") names.push_back(name);
    }
    return names;
}

TEST(PresetArchives, EveryBundleIsASoundDeterministicArchiveOfItsFiles) {
    for (const auto& c : kCases) {
        // SCOPED_TRACE tags each failure with the preset and variant, since all cases run inside
        // one test.
        SCOPED_TRACE(std::string(c.id) + " " + c.variant);
        PresetSpec spec = spec_for(c.id);
        spec.variant = c.variant;
        const PresetBundle first = presets_apply(kArt, spec);
        // The same spec is applied twice so that cmp can show that two runs give identical archive
        // bytes.
        const PresetBundle second = presets_apply(kArt, spec);
        EXPECT_EQ(first.files, c.names);

        ScratchFolder folder;
        const std::string zip = write_archive(folder, first, "first.zip").string();
        const std::string again = write_archive(folder, second, "second.zip").string();
        EXPECT_EQ(run_tool("cmp '" + zip + "' '" + again + "'").status, 0);

        // unzip -t decompresses every entry and checks its CRC, exiting 0 when all pass.
        const ToolOutput test = run_tool("unzip -t '" + zip + "'");
        EXPECT_EQ(test.status, 0);
        EXPECT_THAT(test.out, HasSubstr("No errors detected"));
        EXPECT_EQ(listed_names(run_tool("unzip -l '" + zip + "'").out), c.names);

        const ToolOutput info = run_tool("zipinfo '" + zip + "'");
        // In zipinfo's listing defN marks deflate at normal level; the regex ties each name to
        // rw-r--r-- regular-file permissions, that method and a 1980-01-01 midnight stamp.
        for (const auto& name : c.names)
            EXPECT_THAT(info.out, ::testing::ContainsRegex("-rw-r--r-- .* defN 80-Jan-01 00:00 " + name)) << info.out;
    }
}

}  // namespace
}  // namespace qv::fabrication
