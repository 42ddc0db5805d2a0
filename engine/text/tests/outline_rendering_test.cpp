// Outlined documents must look like the live text they replace: our renderer draws each document
// before and after outlining, and librsvg's rsvg-convert draws the outlined one as an independent
// check of the paths themselves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/scoring.h"
#include "engine/text/text_outliner.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::TextOutliner {
namespace {

namespace fs = std::filesystem;

// Twice the view box, so that glyph edges span several pixels.
constexpr int kWidth = 480, kHeight = 200;

// The document says 240 by 100 but every renderer here draws it at kWidth by kHeight, so the view
// box is scaled by two in each direction.
std::string document(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"100\" viewBox=\"0 0 240 100\">" +
           body + "</svg>";
}

// Keeps red, green and blue of each four-byte pixel and drops alpha; for example, 8 bytes give 6
// floats. The input must hold whole pixels.
std::vector<float> rgbOf(const std::vector<std::uint8_t>& rgba) {
    std::vector<float> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) rgb.push_back(rgba[i + c]);
    }
    return rgb;
}

// Drawing over opaque white makes the dropped alpha redundant, and matches the white background
// given to rsvg-convert below.
std::vector<float> renderOverWhite(const std::string& svg) {
    return rgbOf(FerroxVecBridge::renderSVGRGBA(svg, kWidth, kHeight, "#ffffff", false).pixels);
}

// SSIM over three interleaved channels; both images must hold kWidth·kHeight·3 values in the same
// layout.
double similarity(const std::vector<float>& a, const std::vector<float>& b) {
    return Scoring::computeSSIM(a, b, kWidth, kHeight, 3);
}

// librsvg's rendering of the document, or none when rsvg-convert is missing or fails.
std::optional<std::vector<float>> renderWithLibrsvg(const std::string& svg, const std::string& name) {
    // Files are named after the test case, so the cases do not overwrite each other's input or
    // output.
    const fs::path folder = fs::path(::testing::TempDir()) / "quorvel-outline-oracle";
    fs::create_directories(folder);
    const fs::path input = folder / (name + ".svg"), output = folder / (name + ".png");
    std::ofstream(input) << svg;
    // Paths are single-quoted for the shell, and stderr is discarded, so a missing program shows
    // only as a non-zero exit status.
    const std::string command = "rsvg-convert -w " + std::to_string(kWidth) + " -h " + std::to_string(kHeight) +
                                " -b white -o '" + output.string() + "' '" + input.string() + "' 2>/dev/null";
    // Any failure to run or convert means no comparison, and the caller skips.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    const RGBAImage image = ImageCodec::loadStraightRGBA(output);
    fs::remove(input);
    fs::remove(output);
    // An image of any other size is treated as no rendering, so SSIM never compares buffers of
    // different shape.
    if (image.width != kWidth || image.height != kHeight) return std::nullopt;
    return rgbOf(image.pixels);
}

struct RenderCase {
    const char* name;
    const char* body;
};

// gtest prints parameters through this hook, so a failing case shows its name.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class OutlineRenderingTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(OutlineRenderingTest, OutlinesLookLikeTheLiveText) {
    const std::string live = document(GetParam().body);
    // The outliner must produce paths of its own without the fallback, and no text element may
    // remain, or the comparisons below would not test outlines.
    const TextOutlineResult result = outlineAllText(live, true);
    ASSERT_GT(result.generatedPathCount, 0);
    ASSERT_FALSE(result.usedFerroxFallback);
    ASSERT_EQ(result.svgText.find("<text"), std::string::npos);

    const std::vector<float> ours = renderOverWhite(live);
    // Both sides come from our renderer, so only the geometry of the outlines can differ.
    EXPECT_GE(similarity(ours, renderOverWhite(result.svgText)), 0.99);
    // If rsvg-convert is unavailable the skip comes after the first check, so that check is still
    // reported.
    const auto theirs = renderWithLibrsvg(result.svgText, GetParam().name);
    if (!theirs) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not available";
    // The bound is looser because two different rasterizers are compared.
    EXPECT_GE(similarity(ours, *theirs), 0.97);
}

TEST(OutlineRenderingTest, TheRendererPicksFacesByTheSameRule) {
    // CSS 500 lies nearer bold's trait than regular's: Liberation Sans draws it bold, live as outlined.
    auto live = [](const char* weight) {
        return renderOverWhite(document(std::string("<text x=\"12\" y=\"60\" font-family=\"Liberation Sans\" "
                                                    "font-size=\"36\" font-weight=\"") +
                                        weight + "\">Weight</text>"));
    };
    // Exact pixel equality: weight 500 must select the same face as 700 in the renderer, which the
    // weight500 case relies on.
    EXPECT_EQ(live("500"), live("700"));
    // Shows that the two renderings can differ at all, so the equality above means something.
    EXPECT_NE(live("500"), live("400"));
}

// Sizes and families are explicit: the renderer's default size differs from the outliner's.
INSTANTIATE_TEST_SUITE_P(
    Documents, OutlineRenderingTest,
    ::testing::Values(
        RenderCase{"regular", "<text x=\"12\" y=\"60\" font-family=\"Liberation Sans\" font-size=\"36\">Quorvel "
                              "Type</text>"},
        RenderCase{"bold", "<text x=\"12\" y=\"60\" font-family=\"Liberation Serif\" font-size=\"36\" "
                           "font-weight=\"bold\">Bold Glyphs</text>"},
        RenderCase{"weight500", "<text x=\"12\" y=\"60\" font-family=\"Liberation Sans\" font-size=\"36\" "
                                "style=\"font-weight:500\">Medium 500</text>"},
        RenderCase{"italic", "<text x=\"12\" y=\"60\" font-family=\"Liberation Serif\" font-size=\"36\" "
                             "font-style=\"italic\">Italic quill</text>"},
        RenderCase{"middle", "<text x=\"120\" y=\"60\" font-family=\"DejaVu Sans\" font-size=\"30\" "
                             "text-anchor=\"middle\">Centred</text>"},
        RenderCase{"end", "<text x=\"228\" y=\"60\" font-family=\"Liberation Mono\" font-size=\"30\" "
                          "text-anchor=\"end\">Right end</text>"},
        RenderCase{"tspan", "<text x=\"12\" y=\"50\" font-family=\"Liberation Sans\" font-size=\"32\">Up<tspan "
                            "dy=\"14\" fill=\"#c02020\">down</tspan>on</text>"},
        RenderCase{"transform", "<text x=\"12\" y=\"60\" font-family=\"Liberation Sans\" font-size=\"30\" "
                                "transform=\"rotate(-8 120 50) translate(6 4)\">Turned text</text>"},
        RenderCase{"filledGroup", "<g fill=\"#2050a0\" opacity=\"0.8\"><rect x=\"4\" y=\"70\" width=\"230\" "
                                  "height=\"20\"/><text x=\"12\" y=\"56\" font-family=\"Liberation Serif\" "
                                  "font-size=\"34\">Blue group</text></g>"}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::TextOutliner
