/*
 * Unit tests for convert_transforms. parsePresetSpec is checked for its per-preset defaults and
 * the request fields it reads, and applyBridgeConvertTransforms for leaving the SVG as it is
 * unless the request asks for a known preset or a palette list, and for answering an unknown
 * preset with a 400 HTTPBridgeError.
 */
#include <gtest/gtest.h>

#include "services/bridge/convert_transforms.h"
#include "services/bridge/http_message.h"
#include "base/svg/svg_edit.h"

namespace qv {
namespace {

using namespace BridgeOptions;

const std::string kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">"
    "<rect x=\"4\" y=\"4\" width=\"40\" height=\"40\" fill=\"#c81e1e\"/></svg>";

TEST(ConvertTransformsTest, PresetSpecDefaultsFollowThePresetExactly) {
    const struct {
        std::string preset;
        std::string units;
    } cases[] = {{"cricut_vinyl", "in"},
                 {"lightburn_laser", "mm"},
                 {"journal_patent", "mm"},
                 {"LIGHTBURN_LASER", "in"}};
    for (const auto& c : cases) {
        const PresetSpec spec = parsePresetSpec(nlohmann::json::object(), c.preset);
        EXPECT_EQ(spec.units, c.units) << c.preset;
        EXPECT_EQ(spec.presetId, c.preset);
        EXPECT_EQ(spec.chokePt, 0.5);
        EXPECT_EQ(spec.trapPt, 0);
        EXPECT_TRUE(spec.includeUnderbase && spec.includeRegistrationMarks);
        EXPECT_EQ(spec.variant, "journal");
        EXPECT_FALSE(spec.physicalWidth || spec.maxColors || spec.stripBackground);
    }
    // dxf_units and an integer width are read, but 6.5 is not taken as max_colors, and 0 reads as
    // false for include_underbase.
    const PresetSpec read = parsePresetSpec(
        {{"dxf_units", "cm"}, {"dxf_physical_width", 12}, {"max_colors", 6.5}, {"include_underbase", 0}},
        "cricut_vinyl");
    EXPECT_EQ(read.units, "cm");
    EXPECT_EQ(read.physicalWidth, 12.0);
    EXPECT_FALSE(read.maxColors);
    EXPECT_FALSE(read.includeUnderbase);
    // When both are given, "units" wins over "dxf_units".
    EXPECT_EQ(parsePresetSpec({{"units", "in"}, {"dxf_units", "cm"}}, "lightburn_laser").units, "in");
}

TEST(ConvertTransformsTest, TransformsRunOnlyWhatTheRequestAsksFor) {
    EXPECT_EQ(applyBridgeConvertTransforms(kDrawing, nlohmann::json::object(), false), kDrawing);
    // The preset "None" and a palette that is not a list both leave the drawing unchanged.
    EXPECT_EQ(applyBridgeConvertTransforms(kDrawing, {{"preset", "None"}, {"palette", 3}}, false), kDrawing);

    // Unlike parsePresetSpec, this path trims and case-folds the preset, so "  ICON-24 " rescales
    // the viewBox to 24 by 24. preset_id is also read, and "CRICUT_VINYL" there changes the
    // drawing.
    const std::string icon = applyBridgeConvertTransforms(kDrawing, {{"preset", "  ICON-24 "}}, false);
    EXPECT_EQ(SVGEdit::inspectSVG(icon).viewBox, "0.00 0.00 24.00 24.00");
    const std::string preview =
        applyBridgeConvertTransforms(kDrawing, {{"preset_id", "CRICUT_VINYL"}}, false);
    EXPECT_NE(preview, kDrawing);
    const std::string recoloured =
        applyBridgeConvertTransforms(kDrawing, {{"palette", {"#00ff00"}}, {"preset", "default"}}, false);
    EXPECT_NE(recoloured.find("#00ff00"), std::string::npos);

    try {
        applyBridgeConvertTransforms(kDrawing, {{"preset", "poster"}}, false);
        FAIL() << "an unknown preset passed";
    } catch (const HTTPBridgeError& error) {
        EXPECT_EQ(error.status, 400);
        EXPECT_EQ(error.detail(), "Unsupported preset: poster");
    }
}

}  // namespace
}  // namespace qv
