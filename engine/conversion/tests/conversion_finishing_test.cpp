/*
 * Runs ConversionFinishing::finish on a fixed 64x32 drawing and a matching picture, with the
 * engine's result named "balanced" in mode "accurate". It checks when the colour edits strip the
 * background again, when the tracer retry replaces the model result, and how a machine preset
 * decoded from a body is sized. It also checks that a preset preview is cut-prepared unless the
 * face renders it as is.
 */
#include "engine/conversion/conversion_finishing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/conversion/batch_item_body.h"

namespace qv {
namespace {

using testing::HasSubstr;
using testing::Not;

// A full-canvas white plate under a red shape whose stroke is open.
const std::string kDrawing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32" viewBox="0 0 64 32">)"
    R"(<rect x="0" y="0" width="64" height="32" fill="#ffffff"/>)"
    R"(<path d="M8 8 L56 8 L56 24" fill="#ff0000"/></svg>)";

// Every pixel starts opaque white. Pixels whose column (i/4 % 64) is below 32 lose green and blue,
// so the left half is red. For example, pixel 31 is red, pixel 32 is white, and pixel 64 starts
// the next row in red.
RGBAImage picture() {
    RGBAImage image{std::vector<std::uint8_t>(64 * 32 * 4, 255), 64, 32};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        image.pixels[i + 1] = image.pixels[i + 2] = (i / 4) % 64 < 32 ? 0 : 255;
    return image;
}

// The stem "art" names the outputs. With the default formats, the only artifact is the SVG output.
ConversionFinishing::FinishedConversion finished(const ConversionOptions& options, const std::string& svg = kDrawing) {
    return ConversionFinishing::finish({svg, "balanced", "accurate", {}}, picture(), "art", options);
}

// The first artifact's bytes as text, to be compared with the finished svg.
std::string svgOf(const ConversionFinishing::FinishedConversion& done) {
    const auto& data = done.artifacts.at(0).data;
    return {data.begin(), data.end()};
}

// The engine has stripped the background it was asked to strip; the faces differ in whether the
// colour edits strip it again.
TEST(ConversionFinishing, TheBackgroundIsStrippedAgainAsTheFaceAsks) {
    // Row 1: nothing makes the edits run, so the drawing is unchanged. Row 2: always makes them
    // run and strip. Row 3: monochrome makes them run, and they then carry the strip choice. Row
    // 4: never edits the colours but keeps the plate.
    const struct {
        BackgroundRestrip restrip;
        bool monochrome;
        bool edited;
        bool plateKept;
    } cases[] = {
        {BackgroundRestrip::afterTracerRetry, false, false, true},
        {BackgroundRestrip::always, false, true, false},
        {BackgroundRestrip::afterTracerRetry, true, true, false},
        {BackgroundRestrip::never, true, true, true},
    };
    for (const auto& c : cases) {
        ConversionOptions options;
        options.stripBackground = true;
        options.backgroundRestrip = c.restrip;
        options.monochromeCurrentColor = c.monochrome;
        const std::string svg = finished(options).svg;
        EXPECT_EQ(svg != kDrawing, c.edited) << int(c.restrip) << c.monochrome;
        // The edits may write the white plate in short form as "#fff".
        EXPECT_EQ(svg.find("#ffffff") != std::string::npos || svg.find("#fff\"") != std::string::npos, c.plateKept)
            << int(c.restrip) << c.monochrome << svg;
    }
}

// autoFallback without minSSIM never retries, so the engine's winner name stays.
TEST(ConversionFinishing, APoorModelMatchGivesWayToTheTracerOnlyWhenAsked) {
    ConversionOptions options;
    options.autoFallback = true;
    const auto unasked = finished(options);
    EXPECT_FALSE(unasked.fallbackUsed);
    EXPECT_EQ(unasked.winnerName, "balanced");

    // The engine's metrics fall below 0.99, and the tracer scores strictly higher overall, so its
    // result is kept.
    options.minSSIM = 0.99;
    const auto retried = finished(options);
    EXPECT_TRUE(retried.fallbackUsed);
    EXPECT_EQ(retried.winnerName, "facetor");
    EXPECT_EQ(retried.modeUsed, "facetor");
    EXPECT_GT(retried.metrics.composite, 0);

    options.mode = NativeTraceMode::facetor;
    EXPECT_FALSE(finished(options).fallbackUsed) << "a tracer result is not traced again";
}

// A machine preset's physical size is the job's width in the job's units, else the registry's
// default in the units the preset's machine works in, whichever way the options came.
TEST(ConversionFinishing, AMachinePresetIsSizedInItsOwnUnitsUnlessAWidthIsGiven) {
    // Without a width, the preset's own width (3.5 here) is used, and dxf_units alone is ignored.
    // A width takes dxf_units, else the preset's units. "units" applies with or without a width,
    // and physical_width wins over dxf_physical_width.
    const struct {
        nlohmann::json keys;
        std::string width;
    } cases[] = {
        {{{"preset", "cricut_vinyl"}}, R"(width="3.5in")"},
        {{{"preset", "cricut_vinyl"}, {"dxf_units", "mm"}}, R"(width="3.5in")"},
        {{{"preset", "cricut_vinyl"}, {"dxf_units", "mm"}, {"dxf_physical_width", 30}}, R"(width="30mm")"},
        {{{"preset", "cricut_vinyl"}, {"dxf_physical_width", 2}}, R"(width="2in")"},
        {{{"preset", "cricut_vinyl"}, {"units", "mm"}}, R"(width="3.5mm")"},
        {{{"preset", "cricut_vinyl"}, {"physical_width", 4}, {"dxf_units", "in"}}, R"(width="4in")"},
    };
    for (const auto& c : cases) {
        const auto done = finished(BatchItemBody::decode(c.keys).options);
        EXPECT_THAT(done.svg, HasSubstr(c.width)) << c.keys;
        EXPECT_FALSE(done.presetArchive.empty());
        // Nothing here changes geometry (cutReady is dropped for a machine preset and
        // simplification is 0), so the SVG output is the preview itself.
        EXPECT_EQ(svgOf(done), done.svg) << "the outputs are the preview's";
    }
}

// The id is trimmed and lower-cased to cricut_vinyl. weldSameColor still cut-prepares the output
// unless presetPreviewAsIs empties the cut options. The preview svg is the same in both runs,
// because cut preparation only happens while rendering.
TEST(ConversionFinishing, APresetPreviewIsCutPreparedUnlessTheFaceRendersItAsIs) {
    ConversionOptions options;
    options.presetID = " Cricut_Vinyl";
    options.cutReady = true;
    options.weldSameColor = true;
    options.formats = {BatchOutputFormat::svg};
    const auto welded = finished(options);
    options.presetPreviewAsIs = true;
    const auto asIs = finished(options);
    EXPECT_EQ(asIs.svg, welded.svg);
    EXPECT_EQ(svgOf(asIs), asIs.svg);
    EXPECT_NE(svgOf(welded), welded.svg);
}

}  // namespace
}  // namespace qv
