/*
 * Runs the bridge's fabrication and preset operations against the real library and checks what
 * comes back. Edge documents must still decode with finite numbers. Option records must visibly
 * change the output of cut preparation and the CAD exports. Library failures must surface as
 * FerroxVecError of kind ferroxFailure, and the preset registry and a preset's bundle must decode
 * into their records. The svg helper wraps each body in a 100 by 100 root.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "base/json/record_families.h"

namespace {

using qv::FerroxVecError;
namespace Bridge = qv::FerroxVecBridge;

std::string svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">" + body + "</svg>";
}

// An empty document, one with only text and one whose only shape is hidden all count zero paths
// and are not ready to cut, yet the editability score stays finite and the cubic ratio is 0.
TEST(FabricationOperations, AuditAndScoreEdgeDocumentsDecode) {
    // documents with nothing, only text, or nothing visible keep every number finite
    for (const std::string& body : {std::string(""), std::string("<text x=\"5\" y=\"20\">Hi</text>"),
                                    std::string("<g display=\"none\"><rect width=\"9\" height=\"9\"/></g>")}) {
        const auto audit = Bridge::analyzeFabrication(svg(body));
        EXPECT_EQ(audit.totalPaths, 0) << body;
        EXPECT_FALSE(audit.readyForCut) << body;
        const auto metrics = Bridge::computeEditability(svg(body));
        EXPECT_TRUE(std::isfinite(metrics.editabilityScore)) << body;
        EXPECT_EQ(metrics.cubicCurveRatio, 0.0) << body;
    }
    // Text alone still earns a score above zero.
    EXPECT_GT(Bridge::computeEditability(svg("<text x=\"5\" y=\"20\">Hi</text>")).editabilityScore, 0.0);
}

TEST(FabricationOperations, ASquareIsReadyToCut) {
    // A 20 by 20 rectangle has four nodes, and its named fill comes back as lowercase hex.
    const auto audit = Bridge::analyzeFabrication(svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"red\"/>"));
    EXPECT_EQ(audit.totalNodes, 4);
    EXPECT_THAT(audit.colors, testing::ElementsAre("#ff0000"));
    EXPECT_TRUE(audit.readyForCut);
    EXPECT_TRUE(audit.issues.empty());
}

// Turning closeOpenPaths off leaves the open path without Z, while default options close it; a NaN
// tolerance is refused while the options are encoded.
TEST(FabricationOperations, CutReadySendsEveryOption) {
    qv::FabricationOptions options;
    options.closeOpenPaths = false;
    const std::string open = svg("<path d=\"M0 0 L10 0 L10 10\"/>");
    EXPECT_THAT(Bridge::prepareCutReady(open, options), testing::HasSubstr("d=\"M 0 0 L 10 0 L 10 10\""));
    EXPECT_THAT(Bridge::prepareCutReady(open, {}), testing::HasSubstr("d=\"M 0 0 L 10 0 L 10 10 Z\""));
    options.simplifyTolerance = std::nan("");
    EXPECT_THROW(Bridge::prepareCutReady(open, options), qv::RecordEncodingError);
}

std::string text_of(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Each option must reach the library: R12 with a width of 200 puts 200.0 into the extents header,
// and cmyk switches the colour operator.
TEST(FabricationOperations, CadExportsSendTheirOptions) {
    const std::string square = svg("<rect width=\"50\" height=\"50\" fill=\"#ff0000\"/>");
    qv::DXFExportOptions r12;
    r12.version = "R12";
    r12.physicalWidth = 200;
    EXPECT_THAT(text_of(Bridge::exportDXF(square, {})), testing::HasSubstr("AC1015"));
    EXPECT_THAT(text_of(Bridge::exportDXF(square, r12)), testing::HasSubstr("$EXTMAX\r\n 10\r\n200.0\r\n"));
    qv::EPSExportOptions cmyk;
    cmyk.cmyk = true;
    EXPECT_THAT(text_of(Bridge::exportEPS(square, {})), testing::HasSubstr("setrgbcolor"));
    EXPECT_THAT(text_of(Bridge::exportEPS(square, cmyk)), testing::HasSubstr("setcmykcolor"));
}

// The library's code and text appear in what() after a fixed prefix. A default PresetSpec, whose
// presetId is empty, also ends in FerroxVecError.
TEST(FabricationOperations, LibraryFailuresBecomeFerroxFailures) {
    try {
        Bridge::analyzeFabrication("<!DOCTYPE svg><svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        ADD_FAILURE();
    } catch (const FerroxVecError& error) {
        EXPECT_EQ(error.kind(), FerroxVecError::Kind::ferroxFailure);
        EXPECT_STREQ(error.what(), "Ferrox vector engine error (1): SVG XML parse failed: XML with DTD detected");
    }
    EXPECT_THROW(Bridge::computeEditability("<html/>"), FerroxVecError);
    EXPECT_THROW(Bridge::exportEPS("<svg", {}), FerroxVecError);
    EXPECT_THROW(Bridge::exportDXF("<svg", {}), FerroxVecError);
    EXPECT_THROW(Bridge::applyPreset(svg(""), {}), FerroxVecError);
}

// The registry lists five presets. Two colours with maxColors 2 give the underbase file, then one
// numbered file per colour named by its hex, then the composite and the manifest; red decodes to
// CMYK 0, 1, 1, 0.
TEST(PresetOperations, TheBundleAndRegistryDecodeIntoTheirRecords) {
    const auto presets = Bridge::listPresets();
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_EQ(presets[1].id, "lightburn_laser");
    EXPECT_EQ(presets[1].defaultWidth, 100.0);

    qv::PresetSpec spec;
    spec.presetId = "screenprint_dtf";
    spec.units = "in";
    spec.variant = "journal";
    spec.maxColors = 2;
    const auto result = Bridge::applyPreset(
        svg("<rect x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ff0000\"/>"
            "<rect x=\"50\" y=\"10\" width=\"30\" height=\"30\" fill=\"#0000ff\"/>"),
        spec);
    EXPECT_EQ(result.bundle.presetId, "screenprint_dtf");
    EXPECT_THAT(result.bundle.files,
                testing::ElementsAre("00_underbase.svg", "01_ff0000.svg", "02_0000ff.svg", "composite_cmyk.eps",
                                     "manifest.json"));
    ASSERT_EQ(result.bundle.colorSpecs.size(), 2u);
    EXPECT_EQ(result.bundle.colorSpecs[0].role, "spot-ink");
    EXPECT_EQ(result.bundle.colorSpecs[0].cmyk, (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(result.bundle.audit.totalPaths, 2);
    // The raw JSON is kept byte for byte, and the archive opens with the ZIP local header
    // signature.
    EXPECT_EQ(text_of(result.rawBundleJSON).substr(0, 30), "{\"preset_id\":\"screenprint_dtf\"");
    EXPECT_EQ(text_of(result.zipData).substr(0, 4), "PK\x03\x04");
}

}  // namespace
