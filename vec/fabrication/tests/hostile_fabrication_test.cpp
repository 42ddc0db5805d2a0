// Drawings built to make the fabrication geometry run for minutes or fill the memory end in
// little memory, with the drawing they mean or a message that says what is wrong. How long they
// take is the hostile-input benchmark's to watch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/hostile_documents.h"
#include "tests/support/resource_use.h"
#include "vec/fabrication/cut_ready.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/eps_export.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/polygon_ops.h"
#include "vec/fabrication/presets.h"
#include "vec/fabrication/shape_collect.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;

constexpr double kPeakResidentMBLimit = 1024;

// What the operation returned, or its message; within the memory limit either way.
struct Outcome {
    std::string result;
    std::string error;
};

Outcome withinLimits(const std::function<std::string()>& operation) {
    Outcome outcome;
    const auto use = qv::testing::measureUse([&] {
        try {
            outcome.result = operation();
        } catch (const FabricationError& error) {
            outcome.error = error.message();
        }
    });
    EXPECT_LT(use.peakResidentMB, kPeakResidentMBLimit);
    return outcome;
}

PresetSpec specFor(const std::string& id) {
    PresetSpec spec = presets_spec_default();
    spec.preset_id = id;
    return spec;
}

// The contours of the one drawn path of a written document.
ContourList drawnContours(const std::string& svg) {
    const ReadDocument document = read_tree_or_fail(svg, false);
    ContourList contours;
    for (const auto& shape : svg_collect_tree_shapes(document)) {
        const ContourList own = geometry_flatten_path(shape.path, 0.01);
        contours.insert(contours.end(), own.begin(), own.end());
    }
    return contours;
}

TEST(HostileFabrication, DashesFinerThanAnyCutterAreStrokedSolid) {
    FabricationOptions expand;
    expand.expand_strokes = true;
    const Outcome fine = withinLimits([&] { return fabrication_prepare_cut_ready(qv::testing::finelyDashedLine("0.0001"), expand); });
    ASSERT_EQ(fine.error, "");
    // one solid outline of the whole line rather than a million dashes
    const ContourList solid = drawnContours(fine.result);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_NEAR(geometry_contours_area(solid), 141 * 2, 0.5);

    // a pattern a cutter can follow is still cut into dashes
    const ContourList coarse = drawnContours(fabrication_prepare_cut_ready(qv::testing::finelyDashedLine("0.5"), expand));
    EXPECT_EQ(coarse.size(), 141u);
    EXPECT_NEAR(geometry_contours_area(coarse), 141 * 2 / 2.0, 0.5);
}

TEST(HostileFabrication, PresetsThatExpandStrokesBoundTheDashes) {
    // filled, so that the laser takes the line for an area to engrave rather than one to score
    std::string svg = qv::testing::finelyDashedLine("0.000000001");
    svg.replace(svg.find("fill='none'"), 11, "fill='#ff0000'");
    for (const char* id : {"cricut_vinyl", "lightburn_laser", "screenprint_dtf", "embroidery_prep"}) {
        const Outcome outcome = withinLimits([&] { return presets_apply(svg, specFor(id)).preview_svg; });
        EXPECT_EQ(outcome.error, "") << id;
        EXPECT_THAT(outcome.result, HasSubstr("<path")) << id;
    }
}

TEST(HostileFabrication, SimplifyingOverflowingCurvesStaysBounded) {
    FabricationOptions simplify;
    simplify.simplify_tolerance = 0.5;
    for (const char* coordinate : {"1e200", "1e300"}) {
        const std::string svg = qv::testing::cubicWithFarControlPoints(coordinate);
        const Outcome cut = withinLimits([&] { return fabrication_prepare_cut_ready(svg, simplify); });
        EXPECT_EQ(cut.error, "") << coordinate;
        // nothing to gain from refitting a curve no fit can follow: the cubic is kept
        EXPECT_THAT(cut.result, HasSubstr(" C ")) << coordinate;
        // the embroidery preset simplifies too, then refuses to write such a drawing as EPS
        const Outcome embroidery =
            withinLimits([&] { return presets_apply(svg, specFor("embroidery_prep")).preview_svg; });
        EXPECT_THAT(embroidery.error, HasSubstr("beyond the range of PostScript numbers")) << coordinate;
    }
}

TEST(HostileFabrication, EpsRefusesCoordinatesBeyondPostScriptNumbers) {
    for (const std::string& svg : qv::testing::documentsBeyondPostScriptNumbers()) {
        const Outcome outcome = withinLimits([&] { return export_eps(svg, {}); });
        EXPECT_EQ(outcome.result, "") << svg;
        EXPECT_THAT(outcome.error, HasSubstr("beyond the range of PostScript numbers")) << svg;
    }
    // large but representable drawings are written as they are
    const std::string wide = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                             "<path d='M0 0 L1e30 0 L1e30 10 Z' fill='#000000'/></svg>";
    EXPECT_THAT(export_eps(wide, {}), HasSubstr("moveto"));
}

TEST(HostileFabrication, GiantTextGivesALaserBundleItsOwnReaderTakesQuietly) {
    const std::string svg = qv::testing::textRun("1e12", 3, 'o');
    ::testing::internal::CaptureStderr();
    const Outcome laser = withinLimits([&] { return presets_apply(svg, specFor("lightburn_laser")).preview_svg; });
    const std::string noise = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(laser.error, "");
    EXPECT_EQ(noise, "");
    EXPECT_THAT(laser.result, HasSubstr("lightburn-outer-cut"));
}

}  // namespace
}  // namespace qv::fabrication
