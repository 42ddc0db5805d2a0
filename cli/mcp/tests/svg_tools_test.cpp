/*
 * Exercises the MCP tool handlers directly, without a session. resolveSVGOrPath decides between
 * inline markup and a file path, and the handlers build on it, returning a ToolCallResult whose
 * text is JSON on success. Argument problems surface in two ways: some are thrown as exceptions,
 * caught by errorOf or EXPECT_THROW, and some are returned as error results. The tests pin which
 * case is which.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/mcp/svg_tools.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace qv::MCPTools {
namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Two filled, closed squares inside the group "shapes", with no text, strokes or images, so the
// preflight reports nothing to change.
const std::string kCleanSVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" viewBox=\"0 0 40 40\">"
    "<g id=\"shapes\"><path d=\"M4 4H20V20H4Z\" fill=\"#ff0000\"/><path d=\"M24 24H36V36H24Z\" fill=\"#0000ff\"/></g>"
    "</svg>";

// Three live texts and two open subpaths, each in a colour of its own.
const std::string kTextAndOpenPathsSVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
    "<text x=\"5\" y=\"10\">A</text><text x=\"5\" y=\"30\">B</text><text x=\"5\" y=\"50\">C</text>"
    "<path d=\"M60 10L90 10L90 40\" fill=\"#00ff00\"/><path d=\"M60 60L90 60L90 90\" fill=\"#ff00ff\"/>"
    "</svg>";

// Returns the exception's message, or "(no error)" when run returns normally, so a missing throw
// fails the comparison visibly.
std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

// Records a failure if the handler reported an error, then parses its text; the parse still throws
// if the text is not JSON.
json answerOf(const ToolCallResult& result) {
    EXPECT_FALSE(result.isError) << result.text;
    return json::parse(result.text);
}

TEST(ResolveSVGOrPathTest, MarkupIsTrimmedAndUsedAsItStands) {
    EXPECT_EQ(resolveSVGOrPath(" \n" + kCleanSVG + "\n "), kCleanSVG);
    // Only the surrounding whitespace is removed; the inner text, including its case, is kept.
    EXPECT_EQ(resolveSVGOrPath("  not a path <SVG/>"), "not a path <SVG/>");
}

TEST(ResolveSVGOrPathTest, PathsAreReadFromRegularFilesOnly) {
    ScratchFolder scratch;
    ScopedEnvironment home("HOME", scratch.path().c_str());
    scratch.write("art.svg", kCleanSVG);
    EXPECT_EQ(resolveSVGOrPath("~/art.svg"), kCleanSVG);
    EXPECT_EQ(resolveSVGOrPath(" " + (scratch / "art.svg").string() + "\n"), kCleanSVG);

    // A FIFO exists at the path but is not a regular file, and the expected message shows it is
    // refused by its file type.
    ASSERT_EQ(::mkfifo((scratch / "pipe.svg").c_str(), 0600), 0);
    // A lone high byte makes this file fail the UTF-8 check.
    scratch.write("latin1.svg", "<svg>\xe9</svg>");
    // A missing value and a whitespace-only value both count as missing; "~" expands to the home
    // folder itself, which is refused as not a regular file.
    const struct {
        std::optional<std::string> value;
        std::string message;
    } refusals[] = {
        {std::nullopt, "Missing required 'svg_or_path' argument."},
        {" \n\t", "Missing required 'svg_or_path' argument."},
        {"~/missing.svg", "SVG file not found: " + (scratch / "missing.svg").string()},
        {"~/pipe.svg", "SVG path is not a regular file: " + (scratch / "pipe.svg").string()},
        {"~", "SVG path is not a regular file: " + scratch.path().string()},
        {"~/latin1.svg", "SVG file is not valid UTF-8 text: " + (scratch / "latin1.svg").string()},
    };
    for (const auto& refusal : refusals)
        EXPECT_EQ(errorOf([&] { resolveSVGOrPath(refusal.value); }), refusal.message);
}

TEST(PreflightFabricationTest, ACleanSVGPassesAndAPresetAddsOnlyItsOwnFix) {
    const json clean = answerOf(handlePreflightFabrication({{"svg_or_path", kCleanSVG}}));
    EXPECT_EQ(clean["recommended_fixes"],
              json::array({"SVG passed fabrication preflight with no required structural fixes."}));
    EXPECT_FALSE(clean.contains("preset"));
    EXPECT_EQ(clean["audit"]["open_paths"], 0);
    EXPECT_TRUE(clean["audit"].contains("ready_for_cut"));

    // The preset name is trimmed and lowercased, so " Cricut_Vinyl " is reported as
    // "cricut_vinyl". The preset's own recommendation replaces the passed message.
    const json preset = answerOf(handlePreflightFabrication({{"svg_or_path", kCleanSVG}, {"preset", " Cricut_Vinyl "}}));
    EXPECT_EQ(preset["recommended_fixes"],
              json::array({"Apply vertical preset 'cricut_vinyl' to enforce target units, color/stroke rules, and "
                           "machine deliverables."}));
    EXPECT_EQ(preset["preset"], "cricut_vinyl");
}

TEST(PreflightFabricationTest, TextFixesComeBeforeOpenPathFixes) {
    const json answer = answerOf(handlePreflightFabrication({{"svg_or_path", kTextAndOpenPathsSVG}}));
    const auto fixes = answer["recommended_fixes"].get<std::vector<std::string>>();
    ASSERT_GE(fixes.size(), 2u);
    EXPECT_EQ(fixes[0],
              "Convert 3 live <text> node(s) to outlines via TextOutliner (outline-text) or prepareCutReadySVG.");
    EXPECT_EQ(fixes[1], "Close 2 open subpath(s) via prepareCutReadySVG(closeOpenPaths: true).");
    EXPECT_THAT(fixes, testing::Not(testing::Contains(HasSubstr("passed"))));
}

// Each audit field triggers one recommendation in a fixed order: text, open paths, strokes,
// same-colour overlaps, viewBox origin, use elements, embedded images, then the preset. Counts
// appear in the messages.
TEST(PreflightFabricationTest, EveryRuleInOrder) {
    FabricationAudit audit;
    audit.liveTextCount = 1;
    audit.openPaths = 2;
    audit.unexpandedStrokes = 3;
    audit.overlappingSameColorPairs = 4;
    audit.nonzeroViewboxOrigin = true;
    audit.useElementCount = 5;
    audit.embeddedRasterCount = 6;
    EXPECT_THAT(recommendedFixes(audit, "journal_patent"),
                ElementsAre(StartsWith("Convert 1 live"), StartsWith("Close 2 open"), StartsWith("Expand 3 stroke(s)"),
                            StartsWith("Weld 4 same-color"), "Normalize viewBox origin to 0 0 via normalizeViewBoxSVG or prepareCutReadySVG.",
                            "Flatten <use> references via normalizeSVG.",
                            "Replace embedded <image> element(s) with pure vector geometry before cutting.",
                            StartsWith("Apply vertical preset 'journal_patent'")));
}

TEST(InspectSVGTest, AnswersTheInspectionRecordAndRefusesBrokenMarkup) {
    const ToolCallResult result = handleInspectSVG({{"svg_or_path", kCleanSVG}});
    const json answer = answerOf(result);
    EXPECT_EQ(answer["byte_size"], kCleanSVG.size());
    EXPECT_EQ(answer["layers"][0]["id"], "shapes");
    EXPECT_THAT(result.text, HasSubstr("\"byte_size\" : "));
    // Unbalanced markup throws, rather than returning an error result.
    EXPECT_THROW(handleInspectSVG({{"svg_or_path", "<svg><g></svg>"}}), std::exception);
}

TEST(ExportCodeComponentTest, ChecksTheSVGFirstThenTheFormat) {
    // With neither argument, the SVG error is thrown, showing that the SVG is checked before the
    // format.
    EXPECT_EQ(errorOf([] { handleExportCodeComponent(json::object()); }), "Missing required 'svg_or_path' argument.");
    // An empty or non-string format is returned as an error result, not thrown.
    EXPECT_EQ(handleExportCodeComponent({{"svg_or_path", kCleanSVG}, {"format", ""}}),
              (ToolCallResult{"Missing required argument 'format'.", true}));
    EXPECT_EQ(handleExportCodeComponent({{"svg_or_path", kCleanSVG}, {"format", 3}}),
              (ToolCallResult{"Missing required argument 'format'.", true}));
}

TEST(ExportCodeComponentTest, AnswersTheCodeWithItsFileNameAndByteSize) {
    const json view = answerOf(handleExportCodeComponent({{"svg_or_path", kCleanSVG}, {"format", "swiftui_view"}}));
    EXPECT_EQ(view["format"], "swiftui_view");
    EXPECT_EQ(view["filename"], "TracedGraphic.swift");
    EXPECT_THAT(view["code"].get<std::string>(), HasSubstr("struct TracedGraphic: View"));

    const json named = answerOf(handleExportCodeComponent(
        {{"svg_or_path", kCleanSVG}, {"format", " React_TSX"}, {"component_name", "Logo"}, {"forward_ref", true}}));
    // The format is echoed as given, untrimmed, yet " React_TSX" still picks the React output and
    // the .tsx name built from component_name.
    EXPECT_EQ(named["format"], " React_TSX");
    EXPECT_EQ(named["filename"], "Logo.tsx");
    EXPECT_THAT(named["code"].get<std::string>(), HasSubstr("forwardRef"));

    // Byte size counts UTF-8 bytes: the title's é and ü take two each.
    const std::string titled = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><title>Café über</title>"
                               "<path d=\"M0 0H4V4Z\"/></svg>";
    const json minified = answerOf(handleExportCodeComponent({{"svg_or_path", titled}, {"format", "svg_minified"}}));
    EXPECT_EQ(minified["byte_size"], minified["code"].get<std::string>().size());
}

// Writing to a path that is a symlink replaces the link with a regular file instead of writing
// through it, so the link's target keeps its contents. When output_path is given, the answer
// carries the path instead of the code.
TEST(ExportCodeComponentTest, WritesBesideTheTargetAndReplacesASymlinkThere) {
    ScratchFolder scratch;
    scratch.write("victim.txt", "keep me");
    std::filesystem::create_directories(scratch / "out");
    std::filesystem::create_symlink(scratch / "victim.txt", scratch / "out/Logo.vue");
    const json answer = answerOf(handleExportCodeComponent(
        {{"svg_or_path", kCleanSVG}, {"format", "vue_sfc"}, {"output_path", (scratch / "out/Logo.vue").string()}}));
    EXPECT_EQ(answer["output_path"], (scratch / "out/Logo.vue").string());
    EXPECT_FALSE(answer.contains("code"));
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "out/Logo.vue"));
    EXPECT_THAT(ScratchFolder::read(scratch / "out/Logo.vue"), HasSubstr("<template>"));
    EXPECT_EQ(ScratchFolder::read(scratch / "victim.txt"), "keep me");

    // Missing parent folders are created.
    const json nested = answerOf(handleExportCodeComponent(
        {{"svg_or_path", kCleanSVG}, {"format", "vue_sfc"}, {"output_path", (scratch / "new/deeper/A.vue").string()}}));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "new/deeper/A.vue"));

    // A path naming an existing folder throws std::system_error.
    EXPECT_THROW(handleExportCodeComponent(
                     {{"svg_or_path", kCleanSVG}, {"format", "vue_sfc"}, {"output_path", (scratch / "out").string()}}),
                 std::system_error);
}

// The two format lists are fixed and ordered. The presets come from the library: five entries, the
// first with seven fields, including default_units.
TEST(ListPresetsTest, FixedFormatListsBesideTheLibrarysPresets) {
    const json answer = answerOf(handleListPresets());
    EXPECT_EQ(answer["code_formats"],
              json::array({"react_tsx", "vue_sfc", "swiftui_shape", "swiftui_view", "svg_minified"}));
    EXPECT_EQ(answer["fabrication_formats"],
              json::array({"svg", "cut-svg", "dxf", "eps", "pdf", "png", "tsx", "vue", "swift", "separations"}));
    ASSERT_EQ(answer["presets"].size(), 5u);
    EXPECT_EQ(answer["presets"][0].size(), 7u);
    EXPECT_TRUE(answer["presets"][0].contains("default_units"));
}

}  // namespace
}  // namespace qv::MCPTools
