/*
 * Tests the local font catalogue. The catalogue merges system and user family names with preferred
 * families first, and the user font folders it reads come from HOME and XDG_DATA_HOME. It also
 * feeds the pools of candidate families and faces the matcher tries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/text/installed_font_families.h"

namespace qv::FontMatcher {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// Preferred families lead, with Helvetica Neue before Arial; the rest follow in case-insensitive
// order. Names are trimmed, and empty or dot-prefixed names are dropped. The system list also
// loses Apple Color Emoji and LastResort, though a user copy of Apple Color Emoji is kept.
TEST(InstalledFontFamiliesTest, PreferredFamiliesLeadTheRestSortedWithoutCase) {
    struct Case {
        Names system, user, expected;
    };
    // The fifth case shows a name in both lists kept once, in the user's spelling, "dejavu sans".
    const Case cases[] = {
        {{"Zeta", "alpha", "Helvetica Neue", "Beta", "Arial"}, {}, {"Helvetica Neue", "Arial", "alpha", "Beta", "Zeta"}},
        {{"Zeta", "alpha"}, {}, {"alpha", "Zeta"}},
        {{".Hidden", "Apple Color Emoji", "LastResort", "  Padded  \n", ""}, {}, {"Padded"}},
        {{"Apple Color Emoji"}, {"Apple Color Emoji", ".Dot"}, {"Apple Color Emoji"}},
        {{"DejaVu SANS", "Courier new"}, {"dejavu sans"}, {"Courier new", "dejavu sans"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(orderFamilyCatalogue(c.system, c.user), c.expected);
}

// The real catalogue must contain the four configured families, be sorted case-insensitively, and
// come out the same on a second call.
TEST(InstalledFontFamiliesTest, TheCatalogueHoldsTheConfiguredFamilies) {
    const Names families = availableLocalFontFamilies();
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"}) {
        EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
    }
    // Characters are compared through std::tolower, so "alpha" sorts before "Beta".
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    }));
    EXPECT_EQ(availableLocalFontFamilies(), families);
}

// familyNamesInFolder reads each font file once. It ignores dot-prefixed files and non-font files,
// and returns nothing for a folder that does not exist.
TEST(InstalledFontFamiliesTest, UserFoldersAreReadFileByFile) {
    const fs::path folder = fs::path(::testing::TempDir()) / "quorvel-user-fonts";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Copies fonts from the system Liberation folder, so the test depends on that folder existing.
    fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", folder / "mono.ttf");
    fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", folder / ".hidden.ttf");
    std::ofstream(folder / "notes.txt") << "not a font";
    EXPECT_EQ(familyNamesInFolder(folder), Names{"Liberation Mono"});
    EXPECT_TRUE(familyNamesInFolder(folder / "missing").empty());
    fs::remove_all(folder);

    // The environment variables are saved first so they can be restored after the changes below.
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = home ? home : "", savedDataHome = dataHome ? dataHome : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    // XDG_DATA_HOME/fonts comes first when set; otherwise HOME/.local/share/fonts. HOME/.fonts
    // always follows.
    EXPECT_EQ(userFontFolders(), (std::vector<fs::path>{"/data/fonts", "/home/someone/.fonts"}));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(userFontFolders(), (std::vector<fs::path>{"/home/someone/.local/share/fonts", "/home/someone/.fonts"}));
    // Restores HOME, or unsets it if it was not set before.
    home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    // XDG_DATA_HOME was unset above, so it only needs setting again if it existed.
    if (dataHome) setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

// The 40 names comprise 37 numbered families plus Arial, Georgia and Helvetica Neue, placed among
// them.
TEST(InstalledFontFamiliesTest, PoolsTakePreferredFamiliesFirstAndEachFaceOnce) {
    Names catalogue;
    for (int i = 0; i < 37; ++i) catalogue.push_back("Family " + std::to_string(i));
    catalogue.insert(catalogue.begin() + 5, "Arial");
    catalogue.insert(catalogue.begin() + 20, "Georgia");
    catalogue.push_back("Helvetica Neue");
    const Names families = candidatePoolFamilies(catalogue);
    // 28 results: the three preferred names first, then Family 0 through Family 24 in catalogue
    // order.
    ASSERT_EQ(families.size(), 28u);
    EXPECT_EQ((Names{families.begin(), families.begin() + 3}), (Names{"Arial", "Georgia", "Helvetica Neue"}));
    EXPECT_EQ(families[3], "Family 0");
    EXPECT_EQ(families.back(), "Family 24");

    // Regular at 400, bold from 500 on (0.23 lies nearer bold's 0.4): two pairs, not five.
    EXPECT_EQ(buildCandidatePool({"Liberation Sans"}),
              (std::vector<FontPoolEntry>{{"Liberation Sans", 400}, {"Liberation Sans", 500}}));
    // Arial reaches Liberation Sans, so the family itself then adds nothing; an unknown family
    // falls back to Arial's faces as well.
    EXPECT_EQ(buildCandidatePool({"Liberation Sans", "No Such Family", "Arial", "DejaVu Sans"}),
              (std::vector<FontPoolEntry>{{"Arial", 400},
                                          {"Arial", 500},
                                          {"DejaVu Sans", 400},
                                          {"DejaVu Sans", 500}}));
    // An empty family list gives an empty pool.
    EXPECT_TRUE(buildCandidatePool({}).empty());
}

}  // namespace
}  // namespace qv::FontMatcher
