// EPS export: header and bounding boxes in points, path operators, paint order, strokes and
// colours; every document is rendered by Ghostscript.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "external_tool.h"
#include "vec/fabrication/eps_export.h"
#include "vec/fabrication/fabrication_document.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Sizes are passed as strings so that fractional sizes such as "100.4" reach the document
// unchanged; 96 document pixels make 72 points.
std::string svg(const std::string& body, const std::string& width = "96", const std::string& height = "96") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height + "\">" + body +
           "</svg>";
}

// Splits on '\n'; with std::getline a final newline adds no empty last element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Width and height come from the PNG header and the pixels from the PPM, three bytes per pixel.
struct Raster {
    int width = 0, height = 0;
    std::string rgb;  // rows top first
};

// Ghostscript's rendering at 72 dpi, cropped to the bounding box.
Raster render(const std::string& eps) {
    // Ghostscript renders twice, once to PNG for the page size and once to raw PPM for the pixels;
    // -dEPSCrop fits the page to the bounding box, and -r72 makes one pixel per point.
    testing::ScratchFolder folder;
    const auto input = folder.write("page.eps", eps);
    const std::string options = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 ";
    const auto png = folder.path() / "page.png";
    const auto ppm = folder.path() / "page.ppm";
    EXPECT_EQ(testing::run_tool(options + "-sDEVICE=png16m -sOutputFile=" + png.string() + " " + input.string()).status, 0);
    EXPECT_EQ(testing::run_tool(options + "-sDEVICE=ppmraw -sOutputFile=" + ppm.string() + " " + input.string()).status, 0);
    Raster raster;
    // A PNG has an 8-byte signature, then the IHDR chunk's length and type, so width and height
    // are big-endian 32-bit values at offsets 16 and 20.
    const std::string header = testing::run_tool("head -c 24 " + png.string()).out;
    if (header.size() == 24) {
        const auto be32 = [&](std::size_t at) {
            return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
                   (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
        };
        raster.width = static_cast<int>(be32(16));
        raster.height = static_cast<int>(be32(20));
    }
    std::istringstream pixels(testing::run_tool("cat " + ppm.string()).out);
    std::string magic;
    int w = 0, h = 0, max = 0;
    // The raw PPM header is a magic word, optional comment lines, then width, height and maximum
    // value.
    pixels >> magic >> std::ws;
    while (pixels.peek() == '#') pixels.ignore(1 << 16, '\n');  // the creator's comment
    pixels >> w >> h >> max;
    // Skips the single whitespace byte that ends the header, so the pixel bytes start right after
    // it.
    pixels.get();
    raster.rgb.assign(std::istreambuf_iterator<char>(pixels), {});
    // One byte per channel is assumed, which holds when the maximum value is below 256.
    EXPECT_EQ(raster.rgb.size(), static_cast<std::size_t>(w) * h * 3);
    return raster;
}

// Rows are stored top first, three bytes per pixel; x and y must lie inside the raster.
std::array<int, 3> pixel(const Raster& r, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * r.width + x) * 3;
    return {static_cast<unsigned char>(r.rgb[at]), static_cast<unsigned char>(r.rgb[at + 1]),
            static_cast<unsigned char>(r.rgb[at + 2])};
}

TEST(EpsExport, FullPageDocumentRendersAtItsSizeInPoints) {
    // An empty options object gives the default export.
    const std::string eps = export_eps(svg("<rect width=\"96\" height=\"96\" fill=\"#ff0000\"/>"), {});
    const auto head = lines(eps);
    ASSERT_GE(head.size(), 8u);
    EXPECT_EQ(head[0], "%!PS-Adobe-3.0 EPSF-3.0");
    EXPECT_EQ(head[1], "%%BoundingBox: 0 0 72 72");
    EXPECT_EQ(head[2], "%%HiResBoundingBox: 0.00 0.00 72.00 72.00");
    EXPECT_EQ(head[3], "%%Creator: Quorvel Studio");
    EXPECT_EQ(head[4], "%%LanguageLevel: 2");
    EXPECT_EQ(head[5], "%%EndComments");
    EXPECT_EQ(head[6], "gsave");
    // A single 0.75 scale turns 96 document pixels into 72 points, so every later coordinate stays
    // in document units.
    EXPECT_EQ(head[7], "0.75 0.75 scale");
    const Raster page = render(eps);
    EXPECT_EQ(page.width, 72);
    EXPECT_EQ(page.height, 72);
    // The corners and the centre are all red, so the fill covers the whole cropped page.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{71, 71}, std::pair{36, 36}})
        EXPECT_EQ(pixel(page, x, y), (std::array<int, 3>{255, 0, 0})) << x << "," << y;
}

TEST(EpsExport, BoundingBoxesRoundTheSizeInPointsUp) {
    // 100.4 × 0.75 = 75.3 points rounds up to 76, and 50 × 0.75 = 37.5 rounds up to 38; the hi-res
    // box keeps two decimals.
    const auto head = lines(export_eps(svg("", "100.4", "50"), {}));
    EXPECT_EQ(head[1], "%%BoundingBox: 0 0 76 38");
    EXPECT_EQ(head[2], "%%HiResBoundingBox: 0.00 0.00 75.30 37.50");
}

TEST(EpsExport, EmptyDocumentIsElevenLinesAndRenders) {
    // Six header lines, gsave, the scale, grestore, showpage and %%EOF make eleven.
    const std::string eps = export_eps(svg(""), {});
    const auto all = lines(eps);
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(std::vector(all.end() - 3, all.end()), (std::vector<std::string>{"grestore", "showpage", "%%EOF"}));
    EXPECT_EQ(eps.back(), '\n');
    EXPECT_EQ(render(eps).width, 72);
}

TEST(EpsExport, PathOperatorsTurnTheYAxisUp) {
    std::string out;
    // With a height of 100 every y becomes 100 − y, so Move (10, 20) is written as 10 80, with
    // three decimals per number.
    eps_write_path(out, {Move{{10, 20}}, Line{{30, 40}}, Quad{{30, 60}, {60, 0}}, Cubic{{1, 2}, {3, 4}, {-5, 6}}, Close{}},
                   100);
    // The quadratic from (30, 40) is raised to a cubic: its first control point is P0 + 2/3 (C −
    // P0) = (30, 53.333), flipped to 46.667, and its second is P2 + 2/3 (C − P2) = (40, 40),
    // flipped to 60.
    EXPECT_EQ(out,
              "newpath\n10.000 80.000 moveto\n30.000 60.000 lineto\n"
              "30.000 46.667 40.000 60.000 60.000 100.000 curveto\n"
              "1.000 98.000 3.000 96.000 -5.000 94.000 curveto\nclosepath\n");
    out.clear();
    // a quadratic from the origin, the current point before any element
    eps_write_path(out, {Quad{{30, 60}, {60, 0}}}, 100);
    // From (0, 0), the control points are 2/3 of (30, 60), which is (20, 40), and (40, 40), both
    // flipped to y 60.
    EXPECT_EQ(out, "newpath\n20.000 60.000 40.000 60.000 60.000 100.000 curveto\n");
}

TEST(EpsExport, FillRulesPaintOrderAndStrokeSettings) {
    FabShape square;
    square.path = {Move{{10, 10}}, Line{{50, 10}}, Line{{50, 50}}, Line{{10, 50}}, Close{}};
    // An even-odd fill is written with eofill, and the opacity leaves no trace in this output.
    square.fill = FabFill{{255, 0, 0}, 0.5, FillRule::evenodd};
    FabStroke stroke;
    stroke.color = {0, 0, 255};
    // A width of 0.05 is written as 0.100, so thinner strokes are raised to 0.1.
    stroke.width = 0.05;
    stroke.cap = LineCap::round;
    stroke.join = LineJoin::bevel;
    stroke.dash_array = {4, 2};
    square.stroke = stroke;

    const std::string fill_first = eps_write_document({square}, 96, 96, false);
    EXPECT_THAT(fill_first, HasSubstr("1.0000 0.0000 0.0000 setrgbcolor\neofill\nnewpath\n"));
    // Round cap and bevel join are written as 1 and 2, PostScript's codes.
    EXPECT_THAT(fill_first, HasSubstr("0.100 setlinewidth\n1 setlinecap 2 setlinejoin\n"
                                      "0.0000 0.0000 1.0000 setrgbcolor\nstroke\n"));
    // The dash array is not written.
    EXPECT_THAT(fill_first, Not(HasSubstr("setdash")));
    // By default the fill comes before the stroke.
    EXPECT_LT(fill_first.find("eofill"), fill_first.find("stroke\n"));

    square.paint_order = PaintOrder::stroke_then_fill;
    square.fill->rule = FillRule::nonzero;
    const std::string stroke_first = eps_write_document({square}, 96, 96, false);
    // With stroke first, the path is built again with newpath before the fill, and with the
    // nonzero rule the fill is the last paint before grestore.
    EXPECT_THAT(stroke_first, HasSubstr("stroke\nnewpath\n"));
    EXPECT_THAT(stroke_first, HasSubstr("setrgbcolor\nfill\ngrestore\n"));
    EXPECT_EQ(render(stroke_first).width, 72);
}

TEST(EpsExport, ColoursInRgbOrCmyk) {
    const std::vector<std::tuple<RGB, bool, std::string>> cases{
        {{255, 128, 0}, false, "1.0000 0.5020 0.0000 setrgbcolor\n"},
        {{255, 255, 255}, true, "0.0000 0.0000 0.0000 0.0000 setcmykcolor\n"},
        {{0, 0, 0}, true, "0.0000 0.0000 0.0000 1.0000 setcmykcolor\n"},
        {{255, 0, 0}, true, "0.0000 1.0000 1.0000 0.0000 setcmykcolor\n"},
        {{128, 128, 128}, true, "0.0000 0.0000 0.0000 0.4980 setcmykcolor\n"},
    };
    for (const auto& [color, cmyk, expected] : cases) {
        std::string out;
        eps_write_color(out, color, cmyk);
        EXPECT_EQ(out, expected);
    }
    // Setting the options' first field to true switches the export to CMYK colours.
    const std::string eps = export_eps(svg("<rect width=\"96\" height=\"96\" fill=\"#ff0000\"/>"), {true});
    EXPECT_THAT(eps, HasSubstr("0.0000 1.0000 1.0000 0.0000 setcmykcolor\nfill\n"));
    const Raster page = render(eps);
    // Ghostscript turns the CMYK red back into mostly red, a high red channel and a low green one.
    EXPECT_GT(pixel(page, 36, 36)[0], 200);
    EXPECT_LT(pixel(page, 36, 36)[1], 60);
}

TEST(EpsExport, LiveTextIsFilledOutlinesAndBadDocumentsFail) {
    const std::string eps = export_eps(
        svg("<text x=\"10\" y=\"60\" font-family=\"DejaVu Sans\" font-size=\"50\" fill=\"#000\">H</text>"), {});
    EXPECT_THAT(eps, HasSubstr("fill\n"));
    // The outlines add path lines beyond the eleven of an empty document.
    EXPECT_GT(lines(eps).size(), 11u);
    try {
        export_eps("<svg", {});
        ADD_FAILURE() << "no failure";
    } catch (const FabricationError& error) {
        // EPS export reports parser failures with the same prefix as DXF export.
        EXPECT_THAT(error.what(), ::testing::StartsWith("SVG parse failed: "));
    }
}

}  // namespace
}  // namespace qv::fabrication
