#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/imaging/image_codec.h"
#include "tests/support/hostile_documents.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"
#include "vec/svgdoc/pixmap_render.h"
#include "vec/svgdoc/tests/ssim.h"
#include "vec/svgdoc/vector_pdf.h"

namespace qv::svgdoc {
namespace {

using qv::testing::runTool;

bool readersAvailable() {
    return qv::testing::toolAvailable("pdfinfo") && qv::testing::toolAvailable("pdfimages") &&
           qv::testing::toolAvailable("pdftocairo");
}

// What poppler's readers see on the page: its size as pdfinfo words it, the count of images
// pdfimages lists, and the page drawn at 72 dpi (one pixel a point) over transparency.
struct PageFacts {
    std::string pageSize;
    int images = 0;
    RGBAImage pixels;
};

PageFacts readPage(const ScratchFolder& folder, const std::vector<std::uint8_t>& pdf) {
    const std::string file = folder.write("page.pdf", std::string(pdf.begin(), pdf.end())).string();
    PageFacts facts;
    std::istringstream info(runTool("pdfinfo " + file).output);
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with("Page size:"))
            facts.pageSize = line.substr(line.find_first_not_of(' ', 10));
    }
    std::istringstream list(runTool("pdfimages -list " + file).output);
    std::string row;
    for (int header = 0; header < 2 && std::getline(list, row); ++header) {}
    while (std::getline(list, row))
        facts.images += !row.empty();
    const auto drawn = folder / "page";
    EXPECT_EQ(runTool("pdftocairo -png -transp -r 72 -singlefile " + file + " " + drawn.string()).exitCode, 0);
    facts.pixels = ImageCodec::loadStraightRGBA(drawn.string() + ".png");
    return facts;
}

const std::uint8_t* pixelAt(const RGBAImage& image, int x, int y) {
    return image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
}

// A drawing with every kind of content that stays vector: curved paths, both gradients, a clip
// path of two shapes (which cannot be one cairo clip), a pattern and text (as glyph outlines).
std::string vectorDrawing() {
    return R"x(<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="800" viewBox="0 0 1200 800">
      <defs>
        <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stop-color="#1d4e89"/><stop offset="1" stop-color="#7fb7e6"/></linearGradient>
        <radialGradient id="sun"><stop offset="0" stop-color="#ffe066"/><stop offset="1" stop-color="#f08c00"/></radialGradient>
        <clipPath id="two"><circle cx="300" cy="500" r="150"/><rect x="420" y="380" width="200" height="240"/></clipPath>
        <pattern id="dots" width="40" height="40" patternUnits="userSpaceOnUse">
          <rect width="40" height="40" fill="#2b8a3e"/><circle cx="20" cy="20" r="9" fill="#b2f2bb"/></pattern>
      </defs>
      <rect width="1200" height="520" fill="url(#sky)"/>
      <circle cx="950" cy="180" r="110" fill="url(#sun)"/>
      <path d="M0 520 C200 430 420 610 640 520 S1000 430 1200 520 L1200 800 L0 800 Z" fill="url(#dots)"/>
      <g clip-path="url(#two)"><rect x="100" y="300" width="600" height="400" fill="#c92a2a"/>
        <path d="M100 300 L700 700" stroke="#212529" stroke-width="30"/></g>
      <text x="760" y="700" font-family="DejaVu Sans" font-size="90" fill="#343a40">Quorvel</text>
    </svg>)x";
}

TEST(VectorPDF, ADrawingKeepsTheRenderersGeometryAndStaysVector) {
    if (!readersAvailable()) GTEST_SKIP() << "poppler-utils is not installed";
    ScratchFolder folder;
    const std::string svg = vectorDrawing();
    const PageFacts facts = readPage(folder, renderSvgToPDF(svg, 1200, 800));
    EXPECT_EQ(facts.pageSize, "1200 x 800 pts");
    EXPECT_EQ(facts.images, 0);
    ASSERT_EQ(facts.pixels.width, 1200);
    ASSERT_EQ(facts.pixels.height, 800);
    const RenderedPixmap pixmap = renderSvgToPixmap(svg, 1200, 800, std::nullopt, false);
    EXPECT_GE(testing::ssimOverWhite(facts.pixels.pixels, pixmap.rgba, 1200, 800), 0.98);
}

struct FitCase {
    const char* name;
    std::string rootAttributes;
    struct Probe {
        int x, y;
        std::uint8_t red, alpha;  // red 255 or 0 (blue) where the drawing is, alpha 0 where it is not
    };
    std::vector<Probe> probes;
};

class VectorPDFFitTest : public ::testing::TestWithParam<FitCase> {};

// A 200 x 200 point page, the drawing's left half red and right half blue: the view box is fitted
// as the document's own preserveAspectRatio says, and without one the user units stay pixels.
TEST_P(VectorPDFFitTest, TheDrawingFillsThePageAsItsAspectRatioRulesSay) {
    if (!readersAvailable()) GTEST_SKIP() << "poppler-utils is not installed";
    const FitCase& c = GetParam();
    const std::string svg = R"x(<svg xmlns="http://www.w3.org/2000/svg" )x" + c.rootAttributes +
                            R"x(><rect width="50" height="50" fill="#ff0000"/><rect x="50" width="50" height="50" fill="#0000ff"/>)x"
                            R"x(<rect y="50" width="300" height="50" fill="#ff0000"/></svg>)x";
    ScratchFolder folder;
    const PageFacts facts = readPage(folder, renderSvgToPDF(svg, 200, 200));
    EXPECT_EQ(facts.pageSize, "200 x 200 pts");
    ASSERT_EQ(facts.pixels.width, 200);
    for (const auto& probe : c.probes) {
        SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
        const std::uint8_t* p = pixelAt(facts.pixels, probe.x, probe.y);
        EXPECT_EQ(p[3], probe.alpha);
        if (probe.alpha) {
            EXPECT_EQ(p[0], probe.red);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorPDFFitTest,
    ::testing::Values(
        // Scaled by 2 to 200 x 100 and centred: transparent above; below the view box the page
        // still shows what the document draws there, as the svg element's box is the whole page.
        FitCase{"MeetCentres", R"x(width="100" height="50" viewBox="0 0 100 50")x",
                {{100, 25, 0, 0}, {50, 75, 255, 255}, {150, 75, 0, 255}, {100, 175, 255, 255}}},
        FitCase{"NoneStretches", R"x(viewBox="0 0 100 50" preserveAspectRatio="none")x",
                {{50, 10, 255, 255}, {150, 10, 0, 255}, {150, 190, 0, 255}}},
        // Scaled by 4: the page shows the left or the right half of the view box.
        FitCase{"SliceFromTheLeft", R"x(viewBox="0 0 100 50" preserveAspectRatio="xMinYMin slice")x",
                {{10, 10, 255, 255}, {190, 10, 255, 255}}},
        FitCase{"SliceFromTheRight", R"x(viewBox="0 0 100 50" preserveAspectRatio="xMaxYMax slice")x",
                {{10, 10, 0, 255}, {190, 10, 0, 255}}},
        // No view box: 300 user units run off the page, which clips them instead of shrinking.
        FitCase{"NoViewBoxKeepsUserUnits", R"x(width="300" height="100")x",
                {{25, 25, 255, 255}, {75, 25, 0, 255}, {150, 25, 0, 0}, {195, 95, 255, 255}, {100, 150, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A loopback listener that counts the connections made to it while it lives.
class LoopbackListener {
  public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(fd_); }
    int port() const { return port_; }
    bool sawConnection() const {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(VectorPDF, ScriptsEventsForeignContentAndExternalReferencesChangeNothing) {
    LoopbackListener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    const std::string open = R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="120" height="80")x";
    const std::string drawing = R"x(<rect x="10" y="10" width="100" height="60" fill="#3366cc"/>)x";
    const std::string clean = open + ">" + drawing + "</svg>";
    const std::string hostile =
        open + " onload=\"fetch('" + url + "/onload')\"><script>fetch('" + url + "/script')</script>" +
        "<style>@import url(" + url + "/style.css);</style>" + drawing +
        "<image href=\"" + url + "/pixel.png\" width=\"120\" height=\"80\"/>" +
        "<image xlink:href=\"" + url + "/other.png\" width=\"120\" height=\"80\"/>" +
        "<use href=\"" + url + "/other.svg#shape\"/>" +
        "<foreignObject width=\"120\" height=\"80\"><div xmlns=\"http://www.w3.org/1999/xhtml\">" +
        "<img src=\"" + url + "/html.png\"/></div></foreignObject></svg>";

    const auto cleanPDF = renderSvgToPDF(clean, 120, 80);
    EXPECT_EQ(renderSvgToPDF(hostile, 120, 80), cleanPDF);
    EXPECT_FALSE(listener.sawConnection());
    // Equal input, equal bytes: nothing in the file depends on the time or a random number.
    EXPECT_EQ(renderSvgToPDF(clean, 120, 80), cleanPDF);
}

TEST(VectorPDF, RefusedInputFailsWithTheRenderersMessage) {
    const struct {
        std::string svg;
        std::uint32_t width, height;
        std::string message;  // the start of the error
    } cases[] = {
        {"<svg", 64, 64, "SVG parse failed: "},
        {"<html/>", 64, 64, "SVG parse failed: the root element is not an svg element"},
        {qv::testing::kHostileOpen + "<path d='" + qv::testing::randomPolyline(130000) + "'/></svg>", 64, 64,
         "too complex to render"},
        {qv::testing::kHostileOpen + "</svg>", 0, 64, "Invalid PDF page size 0x64"},
        {qv::testing::kHostileOpen + "</svg>", 64, kMaxVectorPageSide + 1, "Invalid PDF page size 64x32768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            renderSvgToPDF(c.svg, c.width, c.height);
            ADD_FAILURE() << "no error";
        } catch (const RenderError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
        }
    }
}

}  // namespace
}  // namespace qv::svgdoc
