/*
 * Tests the NativeExporters facade against the FerroxVecBridge library it wraps. Live-text
 * detection is a case-insensitive search of the raw text. prepareCutReadySVG audits its input,
 * optionally outlines text, closes paths and moves the view box origin to zero, and its result
 * round-trips through JSON. DXF export and some presets receive text already outlined by
 * TextOutliner, while EPS gets the input untouched, so each test compares the facade with a direct
 * bridge call on the input it should receive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/export/native_exporters.h"
#include "base/svg/xml_document.h"
#include "engine/text/text_outliner.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "engine/vec_bridge/ferrox_vec_error.h"

namespace qv {
namespace {

using testing::HasSubstr;
using testing::Not;

// Wraps markup in a namespaced svg root with the given view box, 0 0 100 100 unless told
// otherwise.
std::string svgOf(const std::string& body, const std::string& viewBox = "0 0 100 100") {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox=")" + viewBox + "\">" + body + "</svg>";
}

const std::string kLiveText = R"(<text x="10" y="40" font-family="Liberation Sans" font-size="24">Hi</text>)";
const std::string kOpenPath = R"(<path d="M10 10 L90 10 L90 90" fill="#ff0000"/>)";
const std::string kStroked = R"(<path d="M10 50 L90 50" fill="none" stroke="#000000" stroke-width="6"/>)";

// Reads the root viewBox of an exported document, or an empty string when it has none.
std::string rootViewBox(const std::string& svg) {
    return XMLDocument::parse(svg).root().attribute("viewBox").value_or("");
}

TEST(ExportFacade, LiveTextIsFoundTextually) {
    // The search matches the tag name in any case, even inside a comment, and textPath counts
    // because it begins with text; a shorter tag name or an id value of text does not count.
    const std::pair<const char*, bool> cases[] = {
        {"<svg><text>a</text></svg>", true},
        {"<svg><TEXT>a</TEXT></svg>", true},
        {"<svg><TeXt/></svg>", true},
        {"<svg><!-- <text> --></svg>", true},
        {"<svg><textPath/></svg>", true},
        {"<svg><tex/><g id=\"text\"/></svg>", false},
        {"", false},
    };
    for (const auto& [svg, expected] : cases) {
        EXPECT_EQ(NativeExporters::containsLiveText(svg), expected) << svg;
    }
}

TEST(ExportFacade, CutReadyAuditsTheInputBeforeOutliningAndOutlinesOnlyWhenAsked) {
    const std::string svg = svgOf(kLiveText + kOpenPath);
    // With the last flag off, the text survives, so before and after both count one text element
    // and the inspection still lists it.
    const CutReadyResult kept = NativeExporters::prepareCutReadySVG(svg, true, 0, false, false, false, false, false);
    EXPECT_EQ(kept.before.liveTextCount, 1);
    EXPECT_EQ(kept.after.liveTextCount, 1);
    EXPECT_THAT(kept.svgText, HasSubstr("<text"));

    const CutReadyResult outlined = NativeExporters::prepareCutReadySVG(svg, true, 0, false, false, false, false, true);
    // The input is audited before outlining, so the before audit matches the run that kept text,
    // while the after audit and the inspection show no text.
    EXPECT_EQ(outlined.before, kept.before);
    EXPECT_EQ(outlined.after.liveTextCount, 0);
    EXPECT_THAT(outlined.svgText, Not(HasSubstr("<text")));
    EXPECT_EQ(outlined.inspection.texts.size(), 0u);
    EXPECT_EQ(kept.inspection.texts.size(), 1u);
}

TEST(ExportFacade, CutReadyCountsNeverGoNegativeAndTheOriginIsAlwaysNormalised) {
    // Closing the open path is counted; expanding the stroke adds nodes, which is no removal.
    const CutReadyResult closed =
        NativeExporters::prepareCutReadySVG(svgOf(kOpenPath, "20 20 100 100"), true, 0, false, false, false, false, false);
    // The view box starts at 20 20 here, so a result starting with 0 and an after audit whose
    // origin flag is false show the shift.
    EXPECT_EQ(closed.before.openPaths, 1);
    EXPECT_EQ(closed.pathsClosed, 1);
    EXPECT_THAT(rootViewBox(closed.svgText), testing::StartsWith("0"));
    EXPECT_FALSE(closed.after.nonzeroViewboxOrigin);

    const CutReadyResult expanded =
        NativeExporters::prepareCutReadySVG(svgOf(kStroked), false, 0, false, true, false, false, false);
    ASSERT_GT(expanded.after.totalNodes, expanded.before.totalNodes);
    EXPECT_EQ(expanded.nodesRemoved, 0);
}

TEST(ExportFacade, CutReadyResultJSONHasSixKeysWithWholeAudits) {
    const CutReadyResult result =
        NativeExporters::prepareCutReadySVG(svgOf(kOpenPath), true, 0, false, false, false, false, false);
    // Uses the to_json and from_json conversions for CutReadyResult; each audit serialises as a
    // 15-key object, and decoding must give back an equal result.
    const nlohmann::json json = result;
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_THAT(keys, testing::UnorderedElementsAre("svg_text", "inspection", "before", "after", "nodes_removed",
                                                    "paths_closed"));
    EXPECT_EQ(json.at("before").size(), 15u);
    EXPECT_EQ(json.at("after").size(), 15u);
    EXPECT_EQ(json.get<CutReadyResult>(), result);
    nlohmann::json missing = json;
    missing.erase("paths_closed");
    // A missing key makes decoding throw instead of leaving the field at a default.
    EXPECT_THROW(missing.get<CutReadyResult>(), nlohmann::json::exception);
}

TEST(ExportFacade, DXFOutlinesLiveTextInAnyCaseFirst) {
    const std::string upper = svgOf(R"(<TEXT x="10" y="40" font-size="24">Hi</TEXT>)");
    const std::string lower = svgOf(kLiveText);
    // Both calls get the same options, so only the SVG passed to them can differ.
    const DXFExportOptions options{std::nullopt, "mm", "R12", false};
    for (const std::string& svg : {upper, lower}) {
        // Outlining runs on the markup as written, and the facade must do the same for uppercase
        // TEXT before it hands the markup to the bridge.
        const auto outlined = TextOutliner::outlineAllText(svg, true).svgText;
        EXPECT_EQ(NativeExporters::exportDXF(svg, options), FerroxVecBridge::exportDXF(outlined, options));
    }
    const std::string plain = svgOf(kOpenPath);
    // Without text, the facade passes the input straight through.
    EXPECT_EQ(NativeExporters::exportDXF(plain, options), FerroxVecBridge::exportDXF(plain, options));
}

TEST(ExportFacade, EPSIsWrittenFromTheInputAsItStands) {
    const std::string svg = svgOf(kLiveText + kOpenPath);
    // Both the live text and the open path reach EPS export unchanged.
    EXPECT_EQ(NativeExporters::exportEPS(svg, {true}), FerroxVecBridge::exportEPS(svg, {true}));
}

// Preset outlining: which presets see outlined text is decided on the trimmed, lower-cased
// identifier and variant, while the library receives the spec as given.
TEST(ExportFacade, PresetsThatCutOrPrintSeeOutlinedTextAndTheSpecUnchanged) {
    const std::string svg = svgOf(kLiveText + R"(<rect x="50" y="50" width="40" height="40" fill="#3366cc"/>)");
    const std::string outlined = TextOutliner::outlineAllText(svg, true).svgText;
    auto spec = [](const std::string& id, const std::string& variant) {
        PresetSpec s;
        s.presetId = id;
        s.units = "mm";
        s.variant = variant;
        return s;
    };
    struct Case {
        PresetSpec spec;
        bool outlines;
    };
    // Surrounding whitespace and case in the id and variant are ignored when deciding, as the
    // first and fourth cases show; journal_patent outlines only with the patent variant, and
    // embroidery_prep does not outline even with that variant.
    const Case cases[] = {
        {spec("  LightBurn_Laser \n", "journal"), true},
        {spec("cricut_vinyl", "journal"), true},
        {spec("screenprint_dtf", "journal"), true},
        {spec("journal_patent", " PATENT"), true},
        {spec("journal_patent", "journal"), false},
        {spec("embroidery_prep", "patent"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.presetId + "/" + c.spec.variant);
        // The bridge gets the spec unchanged, padded id included, along with the outlined or raw
        // markup that the case calls for.
        EXPECT_EQ(NativeExporters::applyPreset(svg, c.spec),
                  FerroxVecBridge::applyPreset(c.outlines ? outlined : svg, c.spec));
    }
}

}  // namespace
}  // namespace qv
