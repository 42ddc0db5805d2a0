/*
 * Runs the presets command in its text and --json forms and checks the layout of each. The text
 * form is a title followed by two lines per preset, with the first line giving the id, name and
 * default size. The JSON form is an array of five records whose keys come out in alphabetical
 * order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_process.h"
#include "tests/support/text_lines.h"

namespace {

using testing::ElementsAre;

TEST(PresetsCommand, PrintsTheTitleAndTwoLinesPerPreset) {
    ScratchFolder scratch;
    const auto result = runQuorvel({"presets"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = linesOf(result.out);
    // 11 lines: one title plus five presets at two lines each.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Quorvel Vertical Machine & Press Presets:");
    EXPECT_EQ(lines[1], "  cricut_vinyl     | Cricut / Vinyl Cutter [default: 3.5 in]");
    // Each preset's second line is indented 20 spaces; only the indent and the first letter of the
    // text are checked.
    EXPECT_EQ(lines[2].substr(0, 21), std::string(20, ' ') + "O");
    EXPECT_EQ(lines[3], "  lightburn_laser  | LightBurn Laser / CNC [default: 100.0 mm]");
    // The fifth preset's first line is at index 1 + 4 × 2 = 9.
    EXPECT_EQ(lines[9], "  journal_patent   | Scientific Journal / USPTO Patent [default: 170.0 mm]");
    EXPECT_EQ(result.err, "");
}

TEST(PresetsCommand, JsonListsTheFiveRecordsWithSortedKeys) {
    ScratchFolder scratch;
    const auto result = runQuorvel({"presets", "--json"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The raw text is checked for its indentation style and first key, since parsing alone would
    // not show either.
    EXPECT_THAT(result.out, testing::StartsWith("[\n  {\n    \"category\" : \"Craft & Sign\",\n"));
    // ordered_json keeps keys in the order they appear in the text, so the key check below sees
    // the printed order, not a re-sorted one.
    const auto list = nlohmann::ordered_json::parse(result.out);
    ASSERT_EQ(list.size(), 5u);
    for (const auto& entry : list) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : entry.items()) keys.push_back(key);
        EXPECT_THAT(keys, ElementsAre("category", "default_units", "default_width", "id", "name", "outputs", "summary"));
    }
    // The second record is lightburn_laser, whose default width is 100 (mm), as the text form also
    // shows.
    EXPECT_EQ(list[1]["default_width"], 100);
}

}  // namespace
