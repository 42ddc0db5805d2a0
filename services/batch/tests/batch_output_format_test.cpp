/*
 * Tests the BatchOutputFormats helpers. parse accepts loose user spellings, while rawValue,
 * fromRawValue and the nlohmann JSON conversion use one exact spelling per format. The tests also
 * check each format's file name and binary flag, and how parseList deduplicates, falls back to
 * SVG, and reports an unknown piece.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/export/batch_output_format.h"
#include "services/batch/batch_format_list.h"
#include "services/batch/batch_runner_error.h"

namespace qv {
namespace {

using F = BatchOutputFormat;
namespace formats = BatchOutputFormats;

TEST(BatchOutputFormat, SpellingsParseIgnoringCaseAndBlanks) {
    // Parsing trims blanks, including the non-ASCII blanks in the escaped case, and ignores case.
    // "_" and "-" are interchangeable or may be dropped. Aliases such as png@2x, png2x, sep,
    // separations_zip, swiftui, vue-sfc and React_TSX are accepted. Empty text, near misses such
    // as seps, react, svgz or zip, and blanks inside a name all give nullopt.
    const std::pair<const char*, std::optional<F>> cases[] = {
        {"  PNG@2x\n", F::png},   {"React_TSX", F::tsx},    {"SEP", F::separations},
        {"cutsvg", F::cutSvg},    {"cut_svg", F::cutSvg},   {"Cut-SVG", F::cutSvg},
        {"swiftui", F::swift},    {"vue-sfc", F::vue},      {"separations_zip", F::separations},
        {"png2x", F::png},        {"dxf", F::dxf},          {"\u00a0eps\u2003", F::eps},
        {"", std::nullopt},       {"seps", std::nullopt},   {"react", std::nullopt},
        {"svgz", std::nullopt},   {"zip", std::nullopt},    {"s v g", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Printing the text names the failing case in the test output.
        EXPECT_EQ(formats::parse(text), expected) << text;
    }
}

TEST(BatchOutputFormat, RawValuesAreStrictWhereParsingIsLenient) {
    // fromRawValue accepts only the one canonical spelling; it does not fold case, trim blanks or
    // accept aliases.
    EXPECT_EQ(formats::fromRawValue("cut-svg"), F::cutSvg);
    EXPECT_EQ(formats::fromRawValue("cutsvg"), std::nullopt);
    EXPECT_EQ(formats::fromRawValue("SVG"), std::nullopt);
    EXPECT_EQ(formats::fromRawValue(" svg"), std::nullopt);
    // Every format must survive a round trip through its raw value and through JSON.
    for (const F format : kAllBatchOutputFormats) {
        EXPECT_EQ(formats::fromRawValue(formats::rawValue(format)), format);
        EXPECT_EQ(nlohmann::json(format).get<F>(), format);
    }
    // JSON stores the raw value as a string.
    EXPECT_EQ(nlohmann::json(F::cutSvg).dump(), "\"cut-svg\"");
    // Decoding JSON is as strict as fromRawValue. A wrongly cased string or a number throws
    // nlohmann's own exception, not BatchRunnerError.
    EXPECT_THROW(nlohmann::json("CUT-SVG").get<F>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<F>(), nlohmann::json::exception);
}

TEST(BatchOutputFormat, FileNamesAndBinaryFlags) {
    struct Case {
        F format;
        const char* name;
        bool binary;
    };
    // Three formats add a suffix to the stem: cut SVG adds "-cut", PNG adds "@2x" and separations
    // adds "-separations" before ".zip". Only pdf, png and separations are binary.
    const Case cases[] = {
        {F::svg, "logo.svg", false},   {F::cutSvg, "logo-cut.svg", false},
        {F::dxf, "logo.dxf", false},   {F::eps, "logo.eps", false},
        {F::pdf, "logo.pdf", true},    {F::png, "logo@2x.png", true},
        {F::tsx, "logo.tsx", false},   {F::vue, "logo.vue", false},
        {F::swift, "logo.swift", false}, {F::separations, "logo-separations.zip", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formats::filename(c.format, "logo"), c.name);
        EXPECT_EQ(formats::isBinary(c.format), c.binary) << c.name;
    }
    // An empty stem is not replaced with a fallback name.
    EXPECT_EQ(formats::filename(F::svg, ""), ".svg");
}

TEST(BatchOutputFormat, ListsKeepFirstMentionsAndDefaultToSVG) {
    // An empty list, or one with only commas and blanks, gives the SVG default. Repeats keep the
    // place of their first mention, and the aliases "sep" and "separations" collapse into one
    // entry.
    const std::pair<const char*, std::vector<F>> cases[] = {
        {"", {F::svg}},
        {",,", {F::svg}},
        {" , \t ,", {F::svg}},
        {"png, SVG ,png,cut_svg", {F::png, F::svg, F::cutSvg}},
        {"svg,,dxf", {F::svg, F::dxf}},
        {"sep,separations", {F::separations}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(formats::parseList(text), expected) << text;
    }
}

TEST(BatchOutputFormat, AnUnknownPieceNamesItselfAndTheTenFormats) {
    try {
        // The message quotes the piece trimmed but in its original case ("Gif"), then lists all
        // ten raw values in their fixed order.
        formats::parseList("svg, Gif ,dxf");
        FAIL() << "no error";
    } catch (const BatchRunnerError& error) {
        EXPECT_EQ(error.kind(), BatchRunnerError::Kind::invalidOption);
        EXPECT_STREQ(error.what(),
                     "Unsupported format 'Gif'. Expected one of: svg, cut-svg, dxf, eps, pdf, png, tsx, vue, swift, "
                     "separations.");
    }
}

}  // namespace
}  // namespace qv
