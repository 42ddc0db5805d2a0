/*
 * Checks the face-choice rules without any installed fonts: the weight-to-trait table and its
 * inverse, chooseFace's penalty scoring on hand-made faces, and the expansion of family lists into
 * candidate names.
 */
#include <gtest/gtest.h>

#include "base/fonts/font_face_choice.h"

namespace qv::fonts {
namespace {

TEST(FontFaceChoiceTest, CSSWeightsMapOntoTheTraitScale) {
    // The pairs at 149/150, 349/350 and 849/850 sit on both sides of the table's band edges.
    const std::pair<int, double> cases[] = {{100, -0.8}, {149, -0.8}, {150, -0.6}, {300, -0.4}, {349, -0.4},
                                            {350, 0.0},  {400, 0.0},  {500, 0.23}, {600, 0.3},  {700, 0.4},
                                            {800, 0.56}, {849, 0.56}, {850, 0.62}, {900, 0.62}};
    for (const auto& [weight, trait] : cases) EXPECT_EQ(cssWeightToTrait(weight), trait) << weight;
}

TEST(FontFaceChoiceTest, TraitsMapBackOntoTheWeightThatNamesThem) {
    for (int weight = 100; weight <= 900; weight += 100) EXPECT_EQ(cssWeightOfTrait(cssWeightToTrait(weight)), weight);
    // 0.05 lies 0.05 from 400's trait 0 but 0.18 from 500's 0.23, and 0.38 lies 0.02 from 700's
    // 0.4; traits beyond the scale land on 100 or 900.
    EXPECT_EQ(cssWeightOfTrait(0.05), 400);
    EXPECT_EQ(cssWeightOfTrait(0.38), 700);
    EXPECT_EQ(cssWeightOfTrait(5), 900);
    EXPECT_EQ(cssWeightOfTrait(-5), 100);
}

// Only the scored fields are set; family and path stay empty, and chooseFace never reads them.
FontFaceEntry face(const char* name, double trait, bool italic, bool condensed) {
    return {.postScriptName = name, .weightTrait = trait, .isItalic = italic, .isCondensed = condensed};
}

TEST(FontFaceChoiceTest, PicksTheLowestPenaltyAndKeepsTheFirstOfEqualFaces) {
    const FontFaceEntry regular = face("Regular", 0, false, false);
    const FontFaceEntry bold = face("Bold", 0.4, false, false);
    const FontFaceEntry italic = face("Italic", 0, true, false);
    const FontFaceEntry condensedBold = face("CondensedBold", 0.4, false, true);
    const std::vector<FontFaceEntry> family{regular, bold, italic};
    // Bold italic asked of Regular (11.6), Bold (10) and Italic (1.6).
    EXPECT_EQ(chooseFace(family, 0.4, true).postScriptName, "Italic");
    // Asked upright at 0.4, Bold scores 0, Regular 1.6 and Italic 11.6.
    EXPECT_EQ(chooseFace(family, 0.4, false).postScriptName, "Bold");
    EXPECT_EQ(chooseFace(family, 0.23, false).postScriptName, "Bold");
    EXPECT_EQ(chooseFace(family, 0.0, false).postScriptName, "Regular");
    // 0.2 lies halfway: the earlier face stays.
    EXPECT_EQ(chooseFace(family, 0.2, false).postScriptName, "Regular");
    const std::vector<FontFaceEntry> swapped{bold, regular};
    EXPECT_EQ(chooseFace(swapped, 0.2, false).postScriptName, "Bold");
    // A condensed face loses to a normal one two weight steps away.
    const std::vector<FontFaceEntry> widths{condensedBold, regular};
    EXPECT_EQ(chooseFace(widths, 0.4, false).postScriptName, "Regular");
    // A lone face is returned whatever its score, here 1.6 + 10 + 3 = 14.6.
    EXPECT_EQ(chooseFace(std::vector<FontFaceEntry>{condensedBold}, 0, true).postScriptName, "CondensedBold");
}

// A list walks as CSS walks it: the names as written, generic ones left for the font
// configuration, nothing appended that would stand in for a family the list did not name.
TEST(FontFaceChoiceTest, FamilyListsKeepTheirNamesInOrderWithoutRepeats) {
    using List = std::vector<std::string>;
    // Pieces that are empty after trimming are skipped, and a list left with none gets the initial
    // family. Quotes go from either end even when they differ, and repeats are matched ignoring
    // case while the first spelling stays.
    const std::pair<std::optional<std::string_view>, List> cases[] = {
        {std::nullopt, {"Times New Roman", "serif"}},
        {"", {"Times New Roman", "serif"}},
        {" , '' ,", {"Times New Roman", "serif"}},
        {"NoSuchFont, 'Liberation Serif'", {"NoSuchFont", "Liberation Serif"}},
        {"\"Open Sans\", sans-serif", {"Open Sans", "sans-serif"}},
        {"SERIF", {"SERIF"}},
        {"-apple-system, BlinkMacSystemFont", {"-apple-system", "system-ui", "BlinkMacSystemFont"}},
        {"monospace, cursive, fantasy", {"monospace", "cursive", "fantasy"}},
        {" 'Liberation Sans\" , arial, LIBERATION SANS", {"Liberation Sans", "arial"}},
    };
    for (const auto& [list, expected] : cases) {
        EXPECT_EQ(expandFamilyCandidates(list), expected) << std::string(list.value_or("(absent)"));
    }
    EXPECT_EQ(expandFamilyCandidates(List{"'Open Sans'", "serif"}), (List{"Open Sans", "serif"}));
}

}  // namespace
}  // namespace qv::fonts
