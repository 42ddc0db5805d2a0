/*
 * Tests for the code exporters' shared helpers. They cover building identifiers and slugs from
 * names in any script, and formatting numbers without trailing zeros or exponents. They also check
 * which elements count as hidden, that parse failures surface as repair errors, and that options
 * and responses round-trip through JSON.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_repair_error.h"

namespace qv {
namespace {

using namespace SVGCodeExporter;

// Names are split into runs of letters, marks and numbers, and each run's first letter is
// upper-cased before the runs are joined. A result that would start with a digit or a mark, or
// nothing usable at all, gives the fallback.
TEST(CodeExportHelpersTest, IdentifiersComeFromLetterMarkAndNumberRunsInAnyScript) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"my-icon 2", "MyIcon2"},
        {"logoMark", "LogoMark"},
        {"3d logo", "Fallback"},
        {"42", "Fallback"},
        {"", "Fallback"},
        {"--__--", "Fallback"},
        {"\xC3\xA9t\xC3\xA9-logo", "\xC3\x89t\xC3\xA9Logo"},  // été-logo -> ÉtéLogo
        {"\xC3\x9F-icon", "SSIcon"},                          // ß upper-cases to SS
        {"\xD0\xBA\xD0\xBE\xD1\x82 a",
         "\xD0\x9A\xD0\xBE\xD1\x82"
         "A"},  // кот a -> КотA
        {"\xE6\x9D\xB1\xE4\xBA\xAC icon",
         "\xE6\x9D\xB1\xE4\xBA\xAC"
         "Icon"},  // 東京, no case
        {"a\xFF"
         "b",
         "AB"},  // a byte that is no UTF-8 splits
        // What TypeScript and Swift reject: superscript digits anywhere, a mark at the start.
        {"logo\xC2\xB2", "Logo"},                       // logo²
        {"logo\xC2\xB2x", "LogoX"},                     // logo²x
        {"\xCC\x81logo", "Fallback"},                   // a combining acute accent first
        {"e\xCC\x81t\xC3\xA9", "E\xCC\x81t\xC3\xA9"},  // a mark after a letter stays
        {"\xE2\x85\xA0 icon", "\xE2\x85\xA0Icon"},     // Ⅰ, a letter number, starts a name
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sanitizeIdentifier(name, "Fallback"), expected);
    }
}

// A break comes before an upper-case letter that follows a lower-case letter or digit, so "a1B"
// becomes "a1-b". A run of capitals stays whole, so "SVGLogo" becomes "svglogo". Anything else
// that is not a letter or digit separates words, and a blank name gives the fallback.
TEST(CodeExportHelpersTest, SlugsBreakAtCaseChangesAndSeparators) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"HomeIcon", "home-icon"},
        {"Arrow Left (2)", "arrow-left-2"},
        {"iconSVGLogo", "icon-svglogo"},
        {"a1B", "a1-b"},
        {"\xC3\x89t\xC3\xA9 Logo", "\xC3\xA9t\xC3\xA9-logo"},
        {"  ", "icon"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(internal::sanitizeSlug(name, "icon"), expected);
    }
}

// Values that round to zero, including negative ones, print as "0" without a sign. NaN and both
// infinities also print as "0".
TEST(CodeExportHelpersTest, ScalarsDropTrailingZerosAndNoise) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1.23456, 3, "1.235"},
        {2.5, 4, "2.5"},
        {12, 4, "12"},
        {3, 4, "3"},
        {-0.0004, 3, "0"},
        {-0.0000004, 3, "0"},
        {0.0000009, 6, "0"},
        {-2.25, 1, "-2.2"},  // the binary value 2.25 is a tie, which fixed notation takes to even
        {1e20, 2, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0"},
        {std::numeric_limits<double>::infinity(), 2, "0"},
        {-std::numeric_limits<double>::infinity(), 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(internal::formatScalar(c.value, c.decimals), c.text);
    }
    // The largest double prints in full, with no exponent, as 309 digits.
    EXPECT_EQ(internal::formatScalar(std::numeric_limits<double>::max(), 5).size(), 309u);
}

// The element's style declaration outranks its attribute, and matching ignores case. Only the
// element itself is tested, so a hidden child does not hide its group.
TEST(CodeExportHelpersTest, HiddenElementsAreTestedThemselvesStyleBeforeAttribute) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"(<path style="display: NONE"/>)", true},
        {R"(<path visibility="collapse"/>)", true},
        {R"(<path style="visibility:Hidden"/>)", true},
        {R"(<path display="inline"/>)", false},
        {R"(<path style="display:inline" display="none"/>)", false},  // the declaration wins
        {R"(<g data-retype-backup="TRUE"/>)", true},
        {R"(<path data-retype-backup="true"/>)", false},  // only groups are backups
        {R"(<g><path display="none"/></g>)", false},
    };
    for (const auto& [markup, hidden] : cases) {
        SCOPED_TRACE(markup);
        const XMLDocument document = XMLDocument::parse(markup);
        EXPECT_EQ(internal::isElementHidden(document.root()), hidden);
    }
}

// An unbalanced tag fails as a parse error whose message carries the fixed prefix.
TEST(CodeExportHelpersTest, DocumentsThatDoNotParseFailWithTheRepairErrors) {
    try {
        internal::parseSVGDocument("<svg><g></svg>");
        FAIL() << "no error";
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
        EXPECT_TRUE(std::string(error.what()).starts_with("SVG XML parse failed: ")) << error.what();
    }
    try {
        internal::parseSVGDocument("<!-- nothing -->");
        FAIL() << "no error";
    } catch (const SVGRepairError& error) {
        // libxml2 refuses a document without an element as it parses; either way no partial text.
        EXPECT_TRUE(error.kind() == SVGRepairError::Kind::xmlParseFailed ||
                    error.kind() == SVGRepairError::Kind::missingRoot);
    }
}

// An absent grid is left out of the JSON, and null reads back as absent. A missing emSizing
// throws, as does a response missing its filename.
TEST(CodeExportHelpersTest, OptionsJSONLeavesAnAbsentGridOutAndReadsNullAsAbsent) {
    const SVGCodeExportOptions withGrid{24.0, 2, true, false, true};
    const nlohmann::json encoded = withGrid;
    EXPECT_EQ(
        encoded,
        nlohmann::json::parse(
            R"({"iconGrid":24.0,"iconPadding":2.0,"currentColor":true,"forwardRef":false,"emSizing":true})"));
    EXPECT_EQ(encoded.get<SVGCodeExportOptions>(), withGrid);

    const SVGCodeExportOptions noGrid{std::nullopt, 2, false, true, false};
    EXPECT_FALSE(nlohmann::json(noGrid).contains("iconGrid"));
    const auto nullGrid = nlohmann::json::parse(
        R"({"iconGrid":null,"iconPadding":2,"currentColor":false,"forwardRef":true,"emSizing":false})");
    EXPECT_EQ(nullGrid.get<SVGCodeExportOptions>(), noGrid);
    EXPECT_THROW(nlohmann::json::parse(R"({"iconPadding":2,"currentColor":false,"forwardRef":true})")
                     .get<SVGCodeExportOptions>(),
                 nlohmann::json::exception);

    const NativeExportCodeResponse response{"code", "A.tsx"};
    EXPECT_EQ(nlohmann::json(response).get<NativeExportCodeResponse>(), response);
    EXPECT_THROW(nlohmann::json::parse(R"({"code":"x"})").get<NativeExportCodeResponse>(),
                 nlohmann::json::exception);
}

}  // namespace
}  // namespace qv
