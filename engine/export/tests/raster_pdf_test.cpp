/*
 * Tests NativeExporters::exportPDF, which renders an SVG to an image and wraps it in a one-page
 * PDF, by running the poppler readers on its output in a scratch folder. A parameterised suite
 * checks how the page size in points and the image size in pixels follow from the view box, width,
 * height and any given sizes. Another test compares a reader's rendering with the bridge's own
 * render. The rest check byte-for-byte repeatability, the absence of document information and the
 * failure on malformed input.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/export/native_exporters.h"
#include "engine/export/tests/export_test_support.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_repair_error.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv {
namespace {

using export_test::runTool;

// Tests that need the readers skip when any of the three tools is missing.
bool readersAvailable() {
    return export_test::toolAvailable("pdfinfo") && export_test::toolAvailable("pdfimages") &&
           export_test::toolAvailable("pdftoppm");
}

// The rect is given in percentages so that it scales with whatever viewport the root attributes
// set.
std::string drawing(const std::string& rootAttributes) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + rootAttributes +
           R"(><rect x="10%" y="10%" width="50%" height="50%" fill="#3366cc"/></svg>)";
}

struct PageFacts {
    std::string pageSize;  // as pdfinfo words it: "100 x 50 pts"
    std::vector<std::pair<int, int>> images;  // width and height of the image, then of its mask
};

PageFacts readPage(const export_test::ScratchFolder& folder, const std::vector<std::uint8_t>& pdf) {
    const auto path = folder.write("page.pdf", pdf).string();
    PageFacts facts;
    // pdfinfo prints a line such as "Page size:      100 x 50 pts"; the text after the
    // 10-character label and its padding is kept.
    const auto info = runTool("pdfinfo " + path);
    EXPECT_EQ(info.exitCode, 0) << info.output;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Page size:")) facts.pageSize = line.substr(line.find_first_not_of(' ', 10));
    }
    const auto list = runTool("pdfimages -list " + path);
    std::istringstream rows(list.output);
    // The two lines skipped are the column header and the dashed rule beneath it.
    std::string row;
    std::getline(rows, row);
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string page, number, type;
        int width = 0, height = 0;
        // The columns read are page, image number, type, width and height, in that order.
        fields >> page >> number >> type >> width >> height;
        facts.images.emplace_back(width, height);
    }
    return facts;
}

struct PageCase {
    const char* name;
    std::string svg;
    std::optional<std::int64_t> width, height;
    const char* pageSize;
    std::pair<int, int> image;
};

class RasterPDFPageSizeTest : public ::testing::TestWithParam<PageCase> {};

// The page takes the drawing's size and the image up to twice it.
TEST_P(RasterPDFPageSizeTest, ReadersSeeThePageAndImageSizes) {
    if (!readersAvailable()) GTEST_SKIP() << "poppler-utils is not installed";
    const PageCase& c = GetParam();
    export_test::ScratchFolder folder;
    const PageFacts facts = readPage(folder, NativeExporters::exportPDF(c.svg, c.width, c.height));
    EXPECT_EQ(facts.pageSize, c.pageSize);
    // The colour image and its alpha mask.
    EXPECT_EQ(facts.images, (std::vector<std::pair<int, int>>{c.image, c.image}));
}

// In these cases the image is twice the page, at least 64 pixels a side, and no wider than 4096;
// for 3000 by 300 the height is 300·4096/3000 = 409.6, rounded to 410. An 8 by 8 view box is
// raised to a 16-point page, sizes of 0 or below are ignored, and with no size at all the page is
// 1024 points square.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasterPDFPageSizeTest,
    ::testing::Values(
        PageCase{"TwiceTheViewBox", drawing(R"(viewBox="0 0 100 50")"), {}, {}, "100 x 50 pts", {200, 100}},
        PageCase{"AtLeast16PointsAnd64Pixels", drawing(R"(viewBox="0 0 8 8")"), {}, {}, "16 x 16 pts", {64, 64}},
        PageCase{"LargeDrawingsFit4096", drawing(R"(viewBox="0 0 3000 300")"), {}, {}, "3000 x 300 pts", {4096, 410}},
        PageCase{"VeryWideDrawingsKeepTheirAspect", drawing(R"(viewBox="0 0 5000 1000")"), {}, {}, "5000 x 1000 pts",
                 {4096, 819}},
        PageCase{"SizesBelow1CountAsAbsent", drawing(R"(viewBox="0 0 100 50")"), 0, -5, "100 x 50 pts", {200, 100}},
        PageCase{"GivenSizesWin", drawing(R"(viewBox="0 0 100 50")"), 300, 200, "300 x 200 pts", {600, 400}},
        PageCase{"WidthAndHeightWithoutAViewBox", drawing(R"(width="200" height="100")"), {}, {}, "200 x 100 pts",
                 {400, 200}},
        PageCase{"NoSizeAtAll", drawing(""), {}, {}, "1024 x 1024 pts", {2048, 2048}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Keeps the first three of every four bytes as floats, dropping alpha.
std::vector<float> rgbOf(const RGBAImage& image) {
    std::vector<float> rgb;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        rgb.insert(rgb.end(), {float(image.pixels[i]), float(image.pixels[i + 1]), float(image.pixels[i + 2])});
    return rgb;
}

TEST(RasterPDFTest, ReaderShowsOurRenderOnWhiteAndTheUnpaintedAreaClear) {
    if (!readersAvailable()) GTEST_SKIP() << "poppler-utils is not installed";
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50">)"
                            R"(<circle cx="25" cy="25" r="20" fill="#cc3322"/>)"
                            R"(<path d="M50 5 L95 45 L50 45 Z" fill="#2255aa" fill-opacity="0.6"/>)"
                            R"(<rect x="60" y="5" width="30" height="8" fill="#119944"/></svg>)";
    export_test::ScratchFolder folder;
    const auto pdf = NativeExporters::exportPDF(svg, std::nullopt, std::nullopt);
    const auto path = folder.write("drawing.pdf", pdf).string();

    // At 144 dpi, twice the 72 points per inch, the 100 by 50 page becomes 200 by 100 pixels, the
    // same size as the bridge's render on white that the SSIM comparison uses.
    const auto shown = runTool("pdftoppm -r 144 -png " + path + " " + folder.path("shown").string());
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    const RGBAImage page = ImageCodec::loadStraightRGBA(folder.path("shown-1.png"));
    ASSERT_EQ(page.width, 200);
    ASSERT_EQ(page.height, 100);
    const RenderedRGBA ours = FerroxVecBridge::renderSVGRGBA(svg, 200, 100, "#ffffff", false);
    const double ssim = Scoring::computeSSIM(rgbOf(page), rgbOf({ours.pixels, ours.width, ours.height}), 200, 100, 3);
    EXPECT_GE(ssim, 0.99);

    // pdfimages writes the colour image as image-000.png and its mask as image-001.png.
    const auto extracted = runTool("pdfimages -png " + path + " " + folder.path("image").string());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    const RGBAImage mask = ImageCodec::loadStraightRGBA(folder.path("image-001.png"));
    ASSERT_EQ(mask.width, 200);
    EXPECT_EQ(mask.pixels[0], 0) << "the top left corner is unpainted";
    // Pixel (50, 50) of the 200-wide mask is the circle's centre, at (25, 25) in view box units.
    EXPECT_EQ(mask.pixels[(50 * 200 + 50) * 4], 255) << "the circle's centre is opaque";
    // Just above the circle nothing is painted, yet the colour there is the circle's, so
    // that readers smoothing the image do not darken its edge.
    const RGBAImage colour = ImageCodec::loadStraightRGBA(folder.path("image-000.png"));
    // Row 9 maps to y 4.5, just above the circle's top edge at 5.
    const std::size_t above = (9 * 200 + 50) * 4;
    ASSERT_EQ(mask.pixels[above], 0);
    EXPECT_EQ(std::vector<int>(colour.pixels.begin() + above, colour.pixels.begin() + above + 3),
              (std::vector<int>{0xcc, 0x33, 0x22}));
}

TEST(RasterPDFTest, EqualInputGivesEqualBytesWithoutDocumentInformation) {
    const std::string svg = drawing(R"(viewBox="0 0 40 30")");
    // Two exports of the same input must give identical bytes, and none of the listed
    // document-information markers may appear.
    const auto pdf = NativeExporters::exportPDF(svg, std::nullopt, std::nullopt);
    EXPECT_EQ(NativeExporters::exportPDF(svg, std::nullopt, std::nullopt), pdf);
    const std::string text = export_test::textOf(pdf);
    EXPECT_TRUE(text.starts_with("%PDF-1.4\n"));
    EXPECT_TRUE(text.ends_with("%%EOF\n"));
    for (const char* absent : {"/Info", "Date", "/ID", "/Producer"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(RasterPDFTest, MalformedTextFailsBeforeRendering) {
    try {
        // The unterminated root must fail with the XML parse kind and its message prefix.
        NativeExporters::exportPDF("<svg", std::nullopt, std::nullopt);
        FAIL() << "no error";
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
        EXPECT_TRUE(std::string(error.what()).starts_with("SVG XML parse failed: ")) << error.what();
    }
}

}  // namespace
}  // namespace qv
