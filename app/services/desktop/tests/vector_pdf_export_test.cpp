/*
 * Tests DesktopVectorPDFExport against a FakeDesktopIntegrations whose save panel is scripted,
 * then inspects the saved bytes with the poppler-utils tools pdfinfo, pdfimages and pdftoppm.
 * Export drives one export and waits for its asynchronous completion; the fake records each save
 * panel it shows, and the tests write a save's data to a scratch PDF. The checks cover a page size
 * in points equal to the pixel size with a 64-point minimum, no embedded raster images, a
 * rendering close to the SVG's own, identical bytes for identical input, and the failed and
 * cancelled outcomes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "app/services/desktop/desktop_vector_pdf_export.h"
#include "app/services/desktop/tests/desktop_test_support.h"
#include "app/services/testing/fake_desktop_integrations.h"
#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "tests/support/tool_run.h"
#include "vec/svgdoc/tests/ssim.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using qv::testing::runTool;

// Tests that read the PDF skip unless all three poppler tools are found.
bool readersAvailable() {
    return qv::testing::toolAvailable("pdfinfo") && qv::testing::toolAvailable("pdfimages") &&
           qv::testing::toolAvailable("pdftoppm");
}

// Exports through the real export, the fake desktop's save panel choosing `saveAs` (or
// cancelling), and waits for the completion.
struct Export {
    app::testing::FakeDesktopIntegrations desktop;
    std::optional<SaveResult> result;

    // By default the fake's panel picks /chosen/Logo.pdf; passing nullopt sets no choice, and the
    // cancel test shows that this still records one panel but returns cancelled().
    SaveResult run(const std::string& svg, std::int64_t width, std::int64_t height,
                   std::optional<fs::path> saveAs = fs::path("/chosen/Logo.pdf")) {
        if (saveAs)
            desktop.chooseSaveLocation(*saveAs);
        DesktopVectorPDFExport(desktop).exportVectorPDF(svg, width, height, "Logo.pdf",
                                                        [this](SaveResult outcome) { result = outcome; });
        // The completion must not arrive inside exportVectorPDF; a timed-out wait returns
        // failed("no completion"), so the comparisons fail readably.
        EXPECT_FALSE(result) << "the completion comes later, not inside the call";
        EXPECT_TRUE(app::testing::waitUntil([&] { return result.has_value(); }));
        return result.value_or(SaveResult::failed("no completion"));
    }
};

// "Page size:" is 10 characters, so the search from index 10 skips the padding: "Page size:
// 1200 x 800 pts" gives "1200 x 800 pts". It returns "" when no such line is printed.
std::string pdfinfoPageSize(const fs::path& pdf) {
    std::istringstream info(runTool("pdfinfo " + pdf.string()).output);
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with("Page size:"))
            return line.substr(line.find_first_not_of(' ', 10));
    }
    return "";
}

fs::path writePDF(const ScratchFolder& scratch, const std::vector<std::uint8_t>& bytes) {
    return scratch.write("export.pdf", std::string(bytes.begin(), bytes.end()));
}

// A 1200 x 800 picture of flat shapes, traced by the tracer as the studio traces an image.
std::string tracedDrawing() {
    // Per pixel: a disc of radius 260 around (380, 400), then vertical stripes 80 pixels wide
    // between x 700 and 1100 and y 150 and 650, kept where (x - 700) / 80 is even (x = 750 gives
    // 0, a stripe; x = 800 gives 1, a gap), then a band below y = 700, else background. The disc
    // wins over the stripes and the stripes over the band; alpha is always 255.
    constexpr int width = 1200, height = 800;
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            const bool disc = std::hypot(x - 380, y - 400) < 260;
            const bool bar = x > 700 && x < 1100 && y > 150 && y < 650 && (x - 700) / 80 % 2 == 0;
            const bool band = y > 700;
            p[0] = disc ? 220 : bar ? 20 : band ? 250 : 245;
            p[1] = disc ? 60 : bar ? 110 : band ? 190 : 240;
            p[2] = disc ? 40 : bar ? 200 : band ? 20 : 230;
            p[3] = 255;
        }
    }
    return FerroxVecBridge::traceFacetor(rgba, width, height, 4, 6, 16, -1);
}

TEST(VectorPDFExport, ATracedImageBecomesAVectorPageOfItsPixelSize) {
    if (!readersAvailable()) GTEST_SKIP() << "poppler-utils is not installed";
    ScratchFolder scratch;
    const std::string svg = tracedDrawing();
    Export exporting;
    EXPECT_EQ(exporting.run(svg, 1200, 800), SaveResult::saved("/chosen/Logo.pdf"));
    ASSERT_EQ(exporting.desktop.saves.size(), 1u);
    const auto& save = exporting.desktop.saves.front();
    EXPECT_EQ(save.defaultName, "Logo.pdf");
    EXPECT_EQ(save.allowedTypes, (std::vector<SaveFileType>{{"PDF document", "pdf"}}));

    const fs::path pdf = writePDF(scratch, save.data);
    EXPECT_EQ(pdfinfoPageSize(pdf), "1200 x 800 pts");
    const std::string images = runTool("pdfimages -list " + pdf.string()).output;
    // pdfimages -list prints two header lines and one more per embedded image, so exactly two
    // newlines means the page carries no raster images.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << "only the two header lines:\n" << images;

    // At 72 dpi one point becomes one pixel, so the 1200 x 800 pt page renders at 1200 x 800, the
    // size of the reference render below.
    ASSERT_EQ(runTool("pdftoppm -r 72 -png -singlefile " + pdf.string() + " " + (scratch / "page").string()).exitCode, 0);
    const RGBAImage page = ImageCodec::loadStraightRGBA(scratch / "page.png");
    ASSERT_EQ(page.width, 1200);
    ASSERT_EQ(page.height, 800);
    const RenderedRGBA render = FerroxVecBridge::renderSVGRGBA(svg, 1200, 800, std::nullopt, false);
    // The rasterised page must reach an SSIM of at least 0.98 against the SVG rendered directly,
    // both taken over white.
    EXPECT_GE(svgdoc::testing::ssimOverWhite(page.pixels, render.pixels, 1200, 800), 0.98);

    // Two exports of one SVG are the same file.
    Export again;
    // A second, separate export of the same SVG must produce byte-identical data.
    again.run(svg, 1200, 800);
    ASSERT_EQ(again.desktop.saves.size(), 1u);
    EXPECT_EQ(again.desktop.saves.front().data, save.data);
}

TEST(VectorPDFExport, APageIsNeverSmallerThan64PointsASide) {
    if (!readersAvailable()) GTEST_SKIP() << "poppler-utils is not installed";
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 20"><rect width="32" height="20"/></svg>)";
    const struct {
        std::int64_t width, height;
        const char* pageSize;
    } cases[] = {{32, 20, "64 x 64 pts"}, {0, 0, "64 x 64 pts"}, {40, 300, "64 x 300 pts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        ScratchFolder scratch;
        Export exporting;
        ASSERT_EQ(exporting.run(svg, c.width, c.height).kind, SaveResult::Kind::saved);
        EXPECT_EQ(pdfinfoPageSize(writePDF(scratch, exporting.desktop.saves.front().data)), c.pageSize);
    }
}

TEST(VectorPDFExport, ARefusedDrawingFailsWithTheRenderersMessageAndACancelSavesNothing) {
    // "<svg" cannot be parsed, so the export fails with the parser's message before any save panel
    // is shown.
    Export refused;
    const SaveResult failed = refused.run("<svg", 100, 100);
    EXPECT_EQ(failed.kind, SaveResult::Kind::failed);
    EXPECT_NE(failed.errorMessage.find("SVG parse failed"), std::string::npos) << failed.errorMessage;
    EXPECT_TRUE(refused.desktop.saves.empty()) << "no save panel for a page that was not made";

    Export cancelled;
    // A cancelled panel is still shown once, and the result is cancelled() rather than a failure.
    EXPECT_EQ(cancelled.run("<svg xmlns='http://www.w3.org/2000/svg'/>", 100, 100, std::nullopt), SaveResult::cancelled());
    EXPECT_EQ(cancelled.desktop.saves.size(), 1u);
}

}  // namespace
}  // namespace qv::app
