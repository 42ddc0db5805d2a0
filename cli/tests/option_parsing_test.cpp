/*
 * Unit tests for the CLIActions parsers, which turn raw option text into checked values. failureOf
 * runs a call, expects a usage-kind CLIFailure and returns its message, so each refusal is
 * compared as exact text. The tests pin the trimming and case rules, the order in which checks
 * run, and how refused values are quoted.
 */
#include "cli/option_parsing.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "cli/cli_failure.h"

namespace {

using namespace qv::CLIActions;
using qv::CLIFailure;
using qv::NativeTraceMode;

// Returns the message of a thrown CLIFailure; any other exception type propagates and fails the
// test.
template <typename F>
std::string failureOf(F&& call) {
    try {
        call();
    } catch (const CLIFailure& failure) {
        // Every refusal here must be a usage failure, not another kind.
        EXPECT_EQ(failure.kind, CLIFailure::Kind::usage);
        return failure.what();
    }
    // A distinct sentinel, so a value that was wrongly accepted shows up as a mismatch against the
    // expected message.
    return "(no failure)";
}

TEST(PrecisionParsing, TrimsAndIgnoresCaseButQuotesTheValueAsTyped) {
    // The returned value has its surrounding whitespace and case removed.
    EXPECT_EQ(parsePrecision(" BF16\n"), "bf16");
    EXPECT_EQ(parsePrecision("q8"), "q8");
    // The message quotes the input untouched, leading space included.
    EXPECT_EQ(failureOf([] { parsePrecision(" fp16"); }), "Invalid --precision ' fp16' (expected q8|bf16).");
    EXPECT_EQ(failureOf([] { parsePrecision(""); }), "Invalid --precision '' (expected q8|bf16).");
}

TEST(TraceModeParsing, AcceptsTheFourModesInAnyCase) {
    const std::pair<const char*, NativeTraceMode> accepted[] = {{"Accurate", NativeTraceMode::accurate},
                                                                {" fast ", NativeTraceMode::fast},
                                                                {"AUTO", NativeTraceMode::automatic},
                                                                {"facetor\t", NativeTraceMode::facetor}};
    // Whitespace, tabs included, and case are ignored for all four modes.
    for (const auto& [raw, mode] : accepted) EXPECT_EQ(parseTraceMode(raw), mode) << raw;
    EXPECT_EQ(failureOf([] { parseTraceMode(""); }),
              "Invalid --mode '' (expected auto|accurate|fast|facetor).");
    // Only the spelling auto is accepted, even though the enum member is named automatic.
    EXPECT_EQ(failureOf([] { parseTraceMode("automatic"); }),
              "Invalid --mode 'automatic' (expected auto|accurate|fast|facetor).");
}

TEST(PhysicalWidthParsing, ChecksWidthsBeforeTheVersionInOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> mm, in;
        const char* version;
        const char* message;
    };
    // Checks run in this order: --width-mm, then --width-in, then the both-given conflict, then
    // the DXF version, and the first failure wins. A NaN --width-mm with a valid --width-in still
    // reports --width-mm, and -1 with version R14 reports the width. Zero, negative values,
    // infinity and NaN are all refused.
    const Case cases[] = {
        {0.0, std::nullopt, "r12", "Invalid --width-mm positive number"},
        {-5.0, std::nullopt, "r12", "Invalid --width-mm positive number"},
        {inf, std::nullopt, "r12", "Invalid --width-mm positive number"},
        {std::nan(""), 4.0, "r12", "Invalid --width-mm positive number"},
        {100.0, -1.0, "r12", "Invalid --width-in positive number"},
        {std::nullopt, 0.0, "r12", "Invalid --width-in positive number"},
        {100.0, 4.0, "r12", "Specify either --width-mm or --width-in, not both"},
        {-1.0, std::nullopt, "R14", "Invalid --width-mm positive number"},
        {std::nullopt, std::nullopt, "R14", "Invalid --dxf-version 'R14' (expected r12|r2000)."},
        {std::nullopt, std::nullopt, " ", "Invalid --dxf-version ' ' (expected r12|r2000)."},
    };
    for (const auto& c : cases) {
        // The expected message also serves as the label for the row.
        EXPECT_EQ(failureOf([&] { parsePhysicalWidthAndUnits(c.mm, c.in, c.version); }), c.message)
            << c.message;
    }
}

TEST(PhysicalWidthParsing, PicksTheGivenWidthItsUnitsAndTheUpperCasedVersion) {
    // Units follow whichever width is given, and the version is trimmed and upper-cased.
    const auto inches = parsePhysicalWidthAndUnits(std::nullopt, 4.0, "r12");
    EXPECT_EQ(inches.physicalWidth, 4.0);
    EXPECT_EQ(inches.units, "in");
    EXPECT_EQ(inches.dxfVersion, "R12");

    const auto millimetres = parsePhysicalWidthAndUnits(100.0, std::nullopt, "  r2000 \n");
    EXPECT_EQ(millimetres.physicalWidth, 100.0);
    EXPECT_EQ(millimetres.units, "mm");
    EXPECT_EQ(millimetres.dxfVersion, "R2000");

    // With no width given, physicalWidth stays empty and units default to mm.
    const auto none = parsePhysicalWidthAndUnits(std::nullopt, std::nullopt, "R12");
    EXPECT_EQ(none.physicalWidth, std::nullopt);
    EXPECT_EQ(none.units, "mm");
}

TEST(MinSSIMParsing, AcceptsOnlyFiniteNumbersFromZeroToOne) {
    // Both ends of the range 0 to 1 are accepted, and an absent value passes through as nullopt.
    for (const double accepted : {0.0, 0.95, 1.0}) EXPECT_EQ(parseMinSSIM(accepted), accepted);
    EXPECT_EQ(parseMinSSIM(std::nullopt), std::nullopt);
    // The second element is how the refused value is expected to appear in the message.
    const std::pair<double, const char*> refused[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-0.5, "-0.5"},
        {1.5, "1.5"},
    };
    for (const auto& [value, typed] : refused) {
        EXPECT_EQ(failureOf([value] { parseMinSSIM(value); }),
                  std::string("Invalid --min-ssim '") + typed + "' (expected a number from 0 to 1).");
    }
}

TEST(PaletteParsing, KeepsNonEmptyTrimmedColoursInOrderAsHex) {
    using List = std::vector<std::string>;
    // Empty pieces are skipped, three-digit hex doubles each digit (#AbC becomes #aabbcc), and the
    // output is lower-case.
    EXPECT_EQ(parsePalette(std::string("#112233, ,#AbC,")), List({"#112233", "#aabbcc"}));
    // Named colours and space-separated rgb() are converted to hex as well.
    EXPECT_EQ(parsePalette(std::string(" red ,,rgb(0 0 255)")), List({"#ff0000", "#0000ff"}));
    // the colour functions the refusal names as accepted keep their own commas
    EXPECT_EQ(parsePalette(std::string("rgb(255,0,0), hsl(120, 100%, 50%),#00f")),
              List({"#ff0000", "#00ff00", "#0000ff"}));
    // When no usable piece remains, or the option is absent, the result is nullopt rather than an
    // empty list.
    EXPECT_EQ(parsePalette(std::string(" , ,")), std::nullopt);
    EXPECT_EQ(parsePalette(std::string("")), std::nullopt);
    EXPECT_EQ(parsePalette(std::nullopt), std::nullopt);
    // A piece the colour edit could not read would be dropped without a word.
    for (const char* bad : {"#zz", "#ff0000,blurple", "url(#g)", "none", "rgb(255,0"}) {
        // rfind at position 0 returning 0 is a prefix test, so only the start of each message is
        // pinned.
        EXPECT_EQ(failureOf([&] { parsePalette(std::string(bad)); }).rfind("Invalid --palette colour '", 0), 0u) << bad;
    }
}

TEST(PresetParsing, AcceptsTheRegistrysPresetsAndCutReadyInAnyCase) {
    EXPECT_EQ(parsePresetID(std::nullopt), std::nullopt);
    // Matching ignores case, but the accepted id is returned exactly as typed, surrounding spaces
    // included.
    EXPECT_EQ(parsePresetID(std::string(" CRICUT_Vinyl ")), " CRICUT_Vinyl ");
    EXPECT_EQ(parsePresetID(std::string("cut-ready")), "cut-ready");
    EXPECT_EQ(failureOf([] { parsePresetID(std::string("bogus")); }),
              "Invalid --preset 'bogus' (expected cricut_vinyl|lightburn_laser|screenprint_dtf|embroidery_prep|"
              "journal_patent|cut-ready).");
    // An empty id is refused; only the start of the message is checked.
    EXPECT_EQ(failureOf([] { parsePresetID(std::string("")); }).rfind("Invalid --preset ''", 0), 0u);
}

}  // namespace
