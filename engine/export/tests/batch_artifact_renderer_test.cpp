/*
 * Tests for BatchArtifactRenderer. They check that renderArtifacts returns one artifact per
 * requested format in list order and names each one from the base name "logo". They also check
 * that fabrication options change the shared base, that binary formats are flagged, and that any
 * failure throws instead of returning a partial list. The sink callback must see each distinct
 * output once and may fail the whole run. pngSize is checked against a table of pixel sizes.
 */
#include <map>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/export/batch_artifact_renderer.h"
#include "engine/export/native_exporters.h"
#include "base/imaging/image_codec.h"

namespace qv {
namespace {

using F = BatchOutputFormat;
using testing::HasSubstr;
using testing::Not;

// Wraps markup in a 200 by 100 SVG root whose view box matches its size.
std::string svgOf(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)" + body +
           "</svg>";
}

// A full-canvas background plate under an open red path.
const std::string kDrawing = svgOf(R"(<rect x="0" y="0" width="200" height="100" fill="#ffffff"/>)"
                                   R"(<path d="M20 20 L180 20 L180 80" fill="#ff0000"/>)");

std::string textOf(const RenderedArtifact& artifact) {
    return {artifact.data.begin(), artifact.data.end()};
}

// Fixes the base name, the 200 by 100 size, and DXF options in mm at R12, so each test varies only
// the formats, cutReady and the fabrication options.
std::vector<RenderedArtifact> render(const std::string& svg, const std::vector<F>& formats, bool cutReady,
                                     const FabricationOptions& cut = {}) {
    return BatchArtifactRenderer::renderArtifacts(svg, "logo", 200, 100, formats, cutReady, cut,
                                                  DXFExportOptions{std::nullopt, "mm", "R12", false},
                                                  EPSExportOptions{}, true);
}

// The expected sizes are twice the input, with the longer side capped at 4096 and the shorter side
// at least 64. For example, 3000 by 500 scales by 4096 / 3000, and 500 becomes 682.67, rounded to
// 683. Non-positive sizes give 64 by 64.
TEST(BatchArtifactRenderer, PNGSizeScalesBothSidesByOneFactor) {
    struct Case {
        std::int64_t width, height;
        BatchArtifactRenderer::PixelSize expected;
    };
    const Case cases[] = {
        {200, 100, {400, 200}},   {1, 1, {64, 64}},       {3000, 500, {4096, 683}}, {40, 2500, {66, 4096}},
        {10, 20, {64, 128}},      {2048, 2048, {4096, 4096}}, {100000, 10, {4096, 64}}, {0, -5, {64, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatchArtifactRenderer::pngSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST(BatchArtifactRenderer, AnEmptyListGivesTheSVGUnchangedAndRepeatsAreKept) {
    const auto single = render(kDrawing, {}, false);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].format, F::svg);
    EXPECT_EQ(single[0].filename, "logo.svg");
    EXPECT_EQ(textOf(single[0]), kDrawing);
    EXPECT_FALSE(single[0].isBinary);

    // A repeated format is rendered again rather than dropped, and both copies carry the same
    // bytes.
    const auto twice = render(kDrawing, {F::eps, F::svg, F::eps}, false);
    ASSERT_EQ(twice.size(), 3u);
    EXPECT_EQ(twice[0].filename, "logo.eps");
    EXPECT_EQ(twice[2].filename, "logo.eps");
    EXPECT_EQ(twice[0].data, twice[2].data);
    EXPECT_THAT(textOf(twice[0]), testing::StartsWith("%!PS-Adobe-3.0 EPSF-3.0"));
}

// "#ffffff" is the plate's SVG fill, and "1.0000 1.0000 1.0000 setrgbcolor" is the same white in
// EPS. Neither may remain in any output.
TEST(BatchArtifactRenderer, GeometryOptionsAndBackgroundStrippingSwitchTheBase) {
    // Stripping alone takes the background off every output, and leaves the drawing.
    FabricationOptions stripOnly;
    stripOnly.stripBackground = true;
    const auto stripped = render(kDrawing, {F::svg, F::cutSvg, F::eps}, false, stripOnly);
    EXPECT_EQ(stripped[1].filename, "logo-cut.svg");
    for (const auto& artifact : stripped) {
        SCOPED_TRACE(artifact.filename);
        EXPECT_THAT(textOf(artifact), Not(HasSubstr("#ffffff")));
        EXPECT_THAT(textOf(artifact), Not(HasSubstr("1.0000 1.0000 1.0000 setrgbcolor")));
    }
    EXPECT_THAT(textOf(stripped[0]), HasSubstr("#ff0000"));

    FabricationOptions weld;
    weld.weldSameColor = true;
    FabricationOptions simplify;
    simplify.simplifyTolerance = 0.5;
    // Cut-ready mode, welding and simplifying each rewrite the SVG output. The plain SVG and the
    // cut SVG must still come out byte for byte equal, since both come from the same base.
    const std::pair<bool, FabricationOptions> switches[] = {{true, {}}, {false, weld}, {false, simplify}};
    for (const auto& [cutReady, options] : switches) {
        const auto artifacts = render(kDrawing, {F::svg, F::cutSvg}, cutReady, options);
        EXPECT_NE(textOf(artifacts[0]), kDrawing);
        EXPECT_EQ(artifacts[0].data, artifacts[1].data);
    }
}

// The PNG is decoded to check its pixel size: 200 by 100 doubled gives 400 by 200, matching the
// "@2x" in the file name.
TEST(BatchArtifactRenderer, BinaryOutputsAreRenderedFromTheBase) {
    const auto artifacts = render(kDrawing, {F::png, F::pdf, F::separations}, false);
    ASSERT_EQ(artifacts.size(), 3u);
    const RGBAImage png = ImageCodec::loadStraightRGBA(artifacts[0].data, "png");
    EXPECT_EQ(png.width, 400);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(artifacts[0].filename, "logo@2x.png");
    EXPECT_THAT(textOf(artifacts[1]), testing::StartsWith("%PDF-"));
    EXPECT_EQ(artifacts[2].filename, "logo-separations.zip");
    for (const auto& artifact : artifacts) EXPECT_TRUE(artifact.isBinary) << artifact.filename;
}

// Both malformed inputs throw, with and without cut-ready mode, rather than returning the formats
// that did succeed.
TEST(BatchArtifactRenderer, OneFailingFormatLeavesNoArtifacts) {
    EXPECT_ANY_THROW(render("<svg", {F::svg, F::eps}, false));
    EXPECT_ANY_THROW(render("not svg", {F::svg}, true));
}

// Returns the thrown message, or an empty string when rendering succeeds.
std::string errorOf(const std::string& svg, const std::vector<F>& formats) {
    try {
        render(svg, formats, false);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Rendering every format in one call must give the same bytes as rendering each one alone.
TEST(BatchArtifactRenderer, FormatsRenderedSideBySideMatchEachRenderedAlone) {
    const std::vector<F> all(kAllBatchOutputFormats.begin(), kAllBatchOutputFormats.end());
    const auto together = render(kDrawing, all, false);
    ASSERT_EQ(together.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(together[i].data, render(kDrawing, {all[i]}, false).front().data) << together[i].filename;
    // Two formats that both fail: the error is the one met first in list order.
    const std::string broken = "<svg";
    const std::string epsError = errorOf(broken, {F::eps});
    const std::string tsxError = errorOf(broken, {F::tsx});
    ASSERT_NE(epsError, tsxError);
    EXPECT_EQ(errorOf(broken, {F::eps, F::tsx}), epsError);
    EXPECT_EQ(errorOf(broken, {F::tsx, F::eps}), tsxError);
}

// The mutex serializes updates to the map whatever thread the sink runs on. emplace fails on a
// second call for the same file name, which catches a repeated output being sent twice.
TEST(BatchArtifactRenderer, TheSinkSeesEachDistinctOutputAsRenderedAndCanFailIt) {
    std::mutex lock;
    std::map<std::string, std::vector<std::uint8_t>> seen;
    const auto artifacts = BatchArtifactRenderer::renderArtifacts(
        kDrawing, "logo", 200, 100, {F::svg, F::png, F::svg}, false, {}, {}, {}, true,
        [&](const std::string& filename, const std::vector<std::uint8_t>& data) {
            std::lock_guard guard(lock);
            EXPECT_TRUE(seen.emplace(filename, data).second) << filename << " seen twice";
        });
    ASSERT_EQ(artifacts.size(), 3u);
    // The list repeats svg, so there are three artifacts but only two distinct files reach the
    // sink.
    EXPECT_EQ(seen.size(), 2u);
    for (const RenderedArtifact& artifact : artifacts)
        EXPECT_EQ(seen.at(artifact.filename), artifact.data);

    // An exception thrown by the sink for one file propagates out of renderArtifacts.
    EXPECT_THROW(BatchArtifactRenderer::renderArtifacts(
                     kDrawing, "logo", 200, 100, {F::svg, F::eps}, false, {}, {}, {}, true,
                     [](const std::string& filename, const std::vector<std::uint8_t>&) {
                         if (filename == "logo.eps")
                             throw std::runtime_error("disk full");
                     }),
                 std::runtime_error);
}

}  // namespace
}  // namespace qv
