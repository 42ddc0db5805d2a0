// The families a text node's picker offers, the one it marks as current, and the search.

#include <gtest/gtest.h>

#include "app/views/inspector/font_choices.h"

namespace qv::app::inspector {
namespace {

// Checks the helpers behind a text node's font picker: cleaning a declared family list down to one
// family, matching declared names to installed ones, choosing the current family, splitting the
// offered families, and searching names. Each test compares exact results, so the rows also spell
// out the rules for blanks, quotes, case and fallbacks.
TEST(FontChoicesTest, ADeclaredFamilyListGivesItsFirstFamilyUnquoted) {
    // Each row pairs a declared value with the family it must give: nested matching quotes are
    // peeled, unmatched or lone quotes stay, and quote-only or empty input gives an empty family.
    const struct {
        const char* declared;
        const char* family;
    } cases[] = {
        {"\"Helvetica Neue\", Arial", "Helvetica Neue"},
        {"  'Arial'  ", "Arial"},
        {",Arial, Helvetica", "Arial"},
        {"\"'Inter'\"", "Inter"},
        {"\"Inter'", "\"Inter'"},
        {"\"", "\""},
        {",,,", ",,,"},
        {" , Arial", ""},
        {"\"\"", ""},
        {"", ""},
    };
    // Streaming the input into the failure message names the row that failed, since every row runs
    // in this one test.
    for (const auto& c : cases) EXPECT_EQ(normalizeFontFamily(c.declared), c.family) << c.declared;
}

TEST(FontChoicesTest, CandidatesAreCleanedWrittenAsInstalledAndListedOnce) {
    const std::vector<std::string> installed{"Inter", "Noto Sans", "Liberation Sans"};
    // "liberation sans" is unquoted and respelled as installed, the upper-case repeat and the
    // blank add nothing, and "Futura" stays though not installed while "futura" is dropped, so
    // duplicates are found ignoring case.
    EXPECT_EQ(matchedFontCandidates({"\"liberation sans\", sans-serif", "LIBERATION SANS", "  ", "Futura", "futura"},
                                    installed),
              (std::vector<std::string>{"Liberation Sans", "Futura"}));
    EXPECT_TRUE(matchedFontCandidates({}, installed).empty());
}

TEST(FontChoicesTest, TheCurrentFamilyComesFromTheOverrideThenTheDeclarationThenTheInstalledList) {
    const std::vector<std::string> installed{"Inter", "Noto Sans", "Liberation Sans"};
    const std::vector<std::string> matched{"Liberation Sans", "Futura"};
    // The rows trace the order: a non-blank override wins and takes the matched list's spelling
    // ("futura" gives "Futura"), then the declaration's first family respelled as installed, then
    // the first installed family, and "Helvetica Neue" only when all are absent.
    const struct {
        const char* name;
        std::optional<std::string> override;
        std::optional<std::string> declared;
        std::vector<std::string> matched;
        std::vector<std::string> installed;
        const char* current;
    } cases[] = {
        {"quoted declaration, installed in another case", std::nullopt, "\"noto sans\", serif", {}, installed,
         "Noto Sans"},
        {"override of blanks counts as absent", " \n ", "Inter", {}, installed, "Inter"},
        {"override wins", "futura", "Inter", matched, installed, "Futura"},
        {"nothing at all", std::nullopt, std::nullopt, {}, {}, "Helvetica Neue"},
        {"nothing but fonts", std::nullopt, std::nullopt, {}, installed, "Inter"},
        {"declared, not installed", std::nullopt, "Gill Sans", {}, installed, "Gill Sans"},
        {"declared quotes around nothing", std::nullopt, "' '", {}, installed, "Inter"},
    };
    for (const auto& c : cases) {
        // Tags any failure with the row's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(currentFontFamily(c.override, c.declared, c.matched, c.installed), c.current);
    }
}

TEST(FontChoicesTest, OthersHoldEveryInstalledFamilyNotMatchedAndTheCurrentOneWhenNeitherHasIt) {
    const std::vector<std::string> installed{"Inter", "Noto Sans", "Liberation Sans"};
    // "Gill Sans" is in neither list, so it leads the others; "Liberation Sans" is left out
    // because "liberation sans" is matched ignoring case, while matched keeps the spelling it was
    // given.
    const FontChoices choices = fontChoices({"liberation sans", "Futura"}, installed, "Gill Sans");
    EXPECT_EQ(choices.matched, (std::vector<std::string>{"liberation sans", "Futura"}));
    EXPECT_EQ(choices.others, (std::vector<std::string>{"Gill Sans", "Inter", "Noto Sans"}));
    // A current family that is already installed is not listed twice, and the installed order is
    // kept.
    EXPECT_EQ(fontChoices({}, installed, "Inter").others, installed);
    // With nothing matched or installed, the current family alone fills the others.
    EXPECT_EQ(fontChoices({}, {}, "Helvetica Neue").others, std::vector<std::string>{"Helvetica Neue"});
}

TEST(FontChoicesTest, TheSearchFindsTheQueryAnywhereInANameIgnoringCase) {
    const QStringList names{"Helvetica Neue", "Inter", "Noto Sans Mono", "DejaVu Sans"};
    // A query of blanks only filters nothing.
    EXPECT_EQ(filteredFamilies(names, QStringLiteral(" \n ")), names);
    EXPECT_EQ(filteredFamilies(names, QStringLiteral("neue")), QStringList{"Helvetica Neue"});
    // The query is trimmed before matching.
    EXPECT_EQ(filteredFamilies(names, QStringLiteral("  neue ")), QStringList{"Helvetica Neue"});
    EXPECT_EQ(filteredFamilies(names, QStringLiteral("sans")), (QStringList{"Noto Sans Mono", "DejaVu Sans"}));
    // Inner spaces stay in the query: "s m" matches only across "Sans Mono".
    EXPECT_EQ(filteredFamilies(names, QStringLiteral("s m")), QStringList{"Noto Sans Mono"});
    EXPECT_TRUE(filteredFamilies(names, QStringLiteral("zapf")).isEmpty());
}

}  // namespace
}  // namespace qv::app::inspector
