/*
 * Tests the watch output format table and WatchRecipe. It checks raw values, batch words and
 * labels in table order, the ordered format list with its "svg" fallback, how the output folder is
 * resolved from typed text, the equivalent command line with its quoting and placeholders, and the
 * strict camelCase JSON form.
 */
#include "app/model/watch_recipe.h"

#include <filesystem>

#include <QDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv::app {
namespace {

using Words = std::vector<std::string>;

TEST(WatchOutputFormat, TableRowsAndBatchWords) {
    Words raw, batch;
    // allCases walks the table's rows in order, so both lists follow the enum's order.
    for (const auto format : allCases<WatchOutputFormat>()) {
        raw.push_back(rawValue(format));
        batch.push_back(batchFormatWord(format));
    }
    EXPECT_EQ(raw, (Words{"svg", "cut_svg", "dxf", "eps", "separations_zip", "react_tsx", "png_2x"}));
    // Four batch words differ from the raw values: "cut-svg", "separations", "tsx" and "png".
    EXPECT_EQ(batch, (Words{"svg", "cut-svg", "dxf", "eps", "separations", "tsx", "png"}));
    EXPECT_EQ(label(WatchOutputFormat::dxf), "DXF (R12)");
    EXPECT_EQ(label(WatchOutputFormat::png2x), "PNG @2x");
}

TEST(WatchRecipe, BatchFormatsFollowTableOrderAndNeverEmpty) {
    WatchRecipe recipe;
    recipe.outputFormats = {};
    // An empty choice still yields "svg", so the command always has a --formats value.
    EXPECT_EQ(recipe.orderedBatchFormats(), (Words{"svg"}));
    recipe.outputFormats = {WatchOutputFormat::png2x, WatchOutputFormat::svg};
    // The words follow table order, so svg comes before png.
    EXPECT_EQ(recipe.orderedBatchFormats(), (Words{"svg", "png"}));
}

TEST(WatchRecipe, OutputFolder) {
    const std::filesystem::path watched = "/Volumes/Scans/Inbox";
    WatchRecipe recipe;
    // With no typed folder, the output goes to the watched folder's "quorvel_out".
    EXPECT_EQ(recipe.outputDirectoryURL(watched), watched / "quorvel_out");
    recipe.outputDirectoryPath = "   \n";
    // Text made only of whitespace trims to empty and counts as no folder.
    EXPECT_EQ(recipe.outputDirectoryURL(watched), watched / "quorvel_out");
    recipe.outputDirectoryPath = " ~/Exports ";
    // The surrounding spaces are trimmed first, then the leading "~/" is replaced by the home
    // folder.
    EXPECT_EQ(recipe.outputDirectoryURL(watched), std::filesystem::path(QDir::homePath().toStdString()) / "Exports");
    recipe.outputDirectoryPath = "Exports";
    // A relative typed folder is made absolute against the process's working folder, not the
    // watched folder.
    EXPECT_EQ(recipe.outputDirectoryURL(watched), std::filesystem::current_path() / "Exports");
}

TEST(WatchRecipe, EquivalentCommandLines) {
    WatchRecipe recipe;
    // The default recipe watches subfolders, so "-r" is present; the mode is accurate, the only
    // format is svg, 0.95 is printed with two decimals, and autoFallback adds the last flag.
    EXPECT_EQ(recipe.equivalentCLICommand(std::filesystem::path("/Volumes/Scans/Inbox"), 0.95, true),
              "quorvel batch '/Volumes/Scans/Inbox' --out-dir '/Volumes/Scans/Inbox/quorvel_out' -r --watch "
              "--mode accurate --formats svg --min-ssim 0.95 --auto-fallback");

    recipe.watchSubfolders = false;
    recipe.traceMode = TraceMode::facetor;
    recipe.presetID = "lightburn_laser";
    recipe.outputFormats = {WatchOutputFormat::png2x, WatchOutputFormat::dxf, WatchOutputFormat::svg};
    // With no watched folder, the placeholder stands in both paths. "-r" is gone because
    // watchSubfolders is false, the formats come out as svg,dxf,png in table order whatever order
    // they were given in, and 0.9 prints as "0.90".
    EXPECT_EQ(recipe.equivalentCLICommand(std::nullopt, 0.9, false),
              "quorvel batch '/path/to/watch-folder' --out-dir '/path/to/watch-folder/quorvel_out' --watch "
              "--mode facetor --preset 'lightburn_laser' --formats svg,dxf,png --min-ssim 0.90");
}

TEST(WatchRecipe, CommandLineQuotingAndEdges) {
    WatchRecipe recipe;
    const auto words = recipe.equivalentCLICommand(std::filesystem::path("/tmp/it's"), 1.0, false);
    // The quote inside the path becomes '\'' (close, escaped quote, reopen). rfind(…, 0) == 0
    // checks that the command starts with this text.
    EXPECT_EQ(words.rfind("quorvel batch '/tmp/it'\\''s' --out-dir '/tmp/it'\\''s/quorvel_out' -r", 0), 0u) << words;
    // 1.0 prints as "1.00".
    EXPECT_NE(words.find("--min-ssim 1.00"), std::string::npos);

    recipe.presetID = "";
    // An empty preset id leaves out --preset entirely.
    EXPECT_EQ(recipe.equivalentCLICommand(std::nullopt, 0.95, false).find("--preset"), std::string::npos);
    recipe.presetID = " ";
    // A preset id of one space is not trimmed: it is passed quoted.
    EXPECT_NE(recipe.equivalentCLICommand(std::nullopt, 0.95, false).find("--preset ' ' "), std::string::npos);

    // Without a watched folder a typed folder goes in as typed; a blank one is no folder, as
    // it is with a watched folder.
    recipe.outputDirectoryPath = "  \n";
    // Even without a watched folder, a typed folder that trims to empty falls back to the
    // placeholder's "quorvel_out".
    EXPECT_NE(recipe.equivalentCLICommand(std::nullopt, 0.95, false)
                  .find("--out-dir '/path/to/watch-folder/quorvel_out' "),
              std::string::npos);
    recipe.outputDirectoryPath = " ~/Exports";
    // Without a watched folder, the typed text is quoted untrimmed and its "~" is not expanded.
    EXPECT_NE(recipe.equivalentCLICommand(std::nullopt, 0.95, false).find("--out-dir ' ~/Exports' "),
              std::string::npos);
    recipe.outputFormats = {};
    // An empty format set still writes "--formats svg".
    EXPECT_NE(recipe.equivalentCLICommand(std::nullopt, 0.95, false).find("--formats svg "), std::string::npos);
}

TEST(WatchRecipe, FreshRecipeWritesFourKeys) {
    // The two optionals are absent in a fresh recipe and are left out, which leaves four keys; the
    // format set is written as an array of raw values.
    const nlohmann::json written = WatchRecipe{};
    EXPECT_EQ(written, nlohmann::json::parse(
                           R"({"watchSubfolders":true,"traceMode":"accurate","outputFormats":["svg"],"writeManifestJSON":true})"));
}

TEST(WatchRecipe, ReadingIsStrict) {
    const auto read = [](const char* text) { return nlohmann::json::parse(text).get<WatchRecipe>(); };
    // Three things are tolerated here: the repeated "svg" collapses into the set, the differently
    // cased "TraceMode" key is ignored, and a null folder reads as absent.
    const auto recipe = read(R"({"watchSubfolders":false,"outputDirectoryPath":null,"traceMode":"fast",
        "presetID":"cut-ready","outputFormats":["svg","dxf","svg"],"writeManifestJSON":false,"TraceMode":"auto"})");
    EXPECT_FALSE(recipe.watchSubfolders);
    EXPECT_EQ(recipe.outputDirectoryPath, std::nullopt);
    EXPECT_EQ(recipe.traceMode, TraceMode::fast);
    EXPECT_EQ(recipe.presetID, "cut-ready");
    EXPECT_EQ(recipe.outputFormats, (std::set{WatchOutputFormat::svg, WatchOutputFormat::dxf}));
    // An absent optional is not written back.
    EXPECT_EQ(nlohmann::json(recipe).count("outputDirectoryPath"), 0u);

    // The cases, in order: a missing writeManifestJSON, an unknown format, a trace mode in the
    // wrong case, a string for a bool, a string for an array, and an array instead of an object.
    const char* failures[] = {
        R"({"watchSubfolders":true,"traceMode":"accurate","outputFormats":["svg"]})",
        R"({"watchSubfolders":true,"traceMode":"accurate","outputFormats":["svg","pdf"],"writeManifestJSON":true})",
        R"({"watchSubfolders":true,"traceMode":"Accurate","outputFormats":["svg"],"writeManifestJSON":true})",
        R"({"watchSubfolders":"yes","traceMode":"accurate","outputFormats":["svg"],"writeManifestJSON":true})",
        R"({"watchSubfolders":true,"traceMode":"accurate","outputFormats":"svg","writeManifestJSON":true})",
        R"([])",
    };
    for (const char* text : failures) EXPECT_THROW(read(text), RecordDecodingError) << text;
}

}  // namespace
}  // namespace qv::app
