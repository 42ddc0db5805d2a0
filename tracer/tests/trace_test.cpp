/*
 * End-to-end tests of the pipeline built by Config::build. They cover exact SVG for a pixel fit,
 * determinism and command forms of the default fit, decimal limits from path_precision, edge-case
 * images, and how finish treats a segmentation and reports progress. face draws an anti-aliased
 * disc with two dark eyes, so curves and a transparent surround appear. all_path_data gathers
 * every d attribute so tests can scan command letters and digits without parsing XML.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tracer/config.h"
#include "tracer/error.h"
#include "tracer/tests/test_images.h"

namespace qv::tracer {
namespace {

using testing::fill_box;
using testing::filled;

// The base settings shared by the tests; only path_precision varies between callers.
Config system_config(std::optional<uint32_t> precision = std::nullopt) {
    Config c;
    c.filter_speckle = 4;
    c.color_precision = 6;
    c.layer_difference = 16;
    c.path_precision = precision;
    return c;
}

const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Generator: Clustrum Facetor 1.0.0 -->\n";

// The d attributes of all path elements, concatenated.
std::string all_path_data(const std::string& svg) {
    std::string out;
    // Each match of ` d="` is followed by its value up to the next quote. The search restarts one
    // past the match, so every path is found once.
    for (size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1))
        out += svg.substr(at + 4, svg.find('"', at + 4) - at - 4);
    return out;
}

// An emoji-like face: a disc with anti-aliased rim, two eyes and a transparent surround.
ColorImage face(size_t n) {
    ColorImage img = ColorImage::new_w_h(n, n);
    // The centre c sits between pixels when n is even. r is 45% of n, so a margin outside the disc
    // stays fully transparent.
    const double c = (n - 1) / 2.0, r = n * 0.45;
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x) {
            const double d = std::hypot(x - c, y - c);
            // Coverage falls linearly from 1 to 0 across one pixel at the rim and becomes the
            // alpha: d = r - 0.5 gives 1 and d = r + 0.5 gives 0.
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            img.set_pixel(x, y, {250, 200, 40, uint8_t(std::lround(cover * 255))});
        }
    // The eyes span 30-40% and 60-70% across and 30-45% down, using integer division. For n = 96
    // the left eye is [28,38) x [28,43).
    fill_box(img, n * 3 / 10, n * 3 / 10, n * 4 / 10, n * 9 / 20, {60, 30, 10, 255});
    fill_box(img, n * 6 / 10, n * 3 / 10, n * 7 / 10, n * 9 / 20, {60, 30, 10, 255});
    return img;
}

TEST(Trace, PixelRoadGivesExactDocument) {
    ColorImage img = filled(8, 8, {10, 20, 30, 255});
    fill_box(img, 2, 2, 5, 5, {200, 50, 50, 255});
    Config c = system_config(2);
    c.filter_speckle = 0;
    c.color_precision = 8;
    c.fit_mode = FitMode::Pixel;
    // A pixel fit with no speckle filter and full colour precision keeps the exact colours and
    // pixel corners. The background is written as the whole canvas with the box stacked above it,
    // not with a hole cut out.
    EXPECT_EQ(Config::build(c).to_svg(img),
              kHeader +
                  "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">\n"
                  "<path d=\"M0,0L8,0L8,8L0,8Z\" fill=\"#0A141E\"/>\n"
                  "<path d=\"M2,2L5,2L5,5L2,5Z\" fill=\"#C83232\"/>\n"
                  "</svg>\n");
}

TEST(Trace, SplineRoadIsDeterministicAndUsesOnlyLongForms) {
    const ColorImage img = face(96);
    const Pipeline p = Config::build(system_config(2));
    const std::string svg = p.to_svg(img);
    // The same pipeline run twice, and a freshly built one, must all give identical text.
    EXPECT_EQ(svg, p.to_svg(img));
    EXPECT_EQ(svg, Config::build(system_config(2)).to_svg(img));
    EXPECT_EQ(svg.rfind(kHeader, 0), 0u);
    EXPECT_NE(svg.find("width=\"96\" height=\"96\">\n"), std::string::npos);
    EXPECT_EQ(svg.find("viewBox"), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#FAC828\""), std::string::npos);  // the face
    EXPECT_NE(svg.find("fill=\"#3C1E0A\""), std::string::npos);  // the eyes
    EXPECT_EQ(svg.find("<g"), std::string::npos);
    EXPECT_EQ(svg.find("#000000"), std::string::npos);
    const std::string data = all_path_data(svg);
    // A lowercase c shows cubics are written relative, while the absence of g, H, V and S shows
    // the default config uses neither groups nor shorthands.
    EXPECT_NE(data.find('c'), std::string::npos);
    EXPECT_EQ(data.find_first_of("HVShvs"), std::string::npos) << data;
}

TEST(Trace, PathPrecisionLimitsDecimals) {
    const ColorImage img = face(40);
    for (uint32_t precision : {0u, 1u, 3u}) {
        const std::string svg = Config::build(system_config(precision)).to_svg(img);
        const std::string data = all_path_data(svg);
        ASSERT_FALSE(data.empty());
        // Counts the digits after each decimal point and resets at any non-digit, so longest ends
        // as the most decimals in any number.
        size_t decimals = 0, longest = 0;
        bool after_point = false;
        for (char ch : data) {
            if (ch == '.') {
                after_point = true;
                decimals = 0;
            } else if (after_point && ch >= '0' && ch <= '9') {
                longest = std::max(longest, ++decimals);
            } else {
                after_point = false;
            }
        }
        EXPECT_LE(longest, precision) << data;
        if (precision == 0) {
            EXPECT_EQ(data.find('.'), std::string::npos);
        }
    }
}

TEST(Trace, SmallAndDegenerateImages) {
    const Pipeline p = Config::build(system_config());
    const std::string one = p.to_svg(filled(1, 1, {1, 2, 3, 255}));
    EXPECT_NE(one.find("width=\"1\" height=\"1\">\n"), std::string::npos);
    EXPECT_EQ(one.find("<path"), std::string::npos);  // a single pixel has no spline segments

    // A fully transparent image yields no shapes, only the header and the root.
    const std::string clear = p.to_svg(filled(6, 6, {0, 0, 0, 0}));
    EXPECT_EQ(clear,
              kHeader +
                  "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"6\" height=\"6\">\n"
                  "</svg>\n");

    const std::string flat = p.to_svg(filled(20, 10, {0, 128, 255, 255}));
    EXPECT_NE(flat.find("fill=\"#0080FF\""), std::string::npos);

    // Zero height makes to_svg throw Error, while a 1 x 1 image is accepted.
    EXPECT_THROW(p.to_svg(ColorImage::new_w_h(3, 0)), Error);
}

// Records every progress report, in order, for later checks.
struct Recorder : ProgressSink {
    std::vector<std::pair<uint32_t, float>> calls;
    void report(uint32_t phase, float fraction) override { calls.emplace_back(phase, fraction); }
};

TEST(Trace, FinishLeavesCachedSegmentationAndReportsOptimizerPhase) {
    Config c = system_config();
    c.optimize = OptimizeLevel::Off;
    const Pipeline p = Config::build(c);
    const ColorImage img = face(32);
    // The image is segmented once, then finished twice from that same segmentation, once with a
    // sink and once without.
    const Segmentation seg = p.segment(img);
    const size_t layers = seg.layers.size();
    Recorder rec;
    const VectorDocument a = p.finish_with_progress(seg, Ctx(CancelToken(), rec));
    const VectorDocument b = p.finish(seg);
    // Both finish calls leave the layer count unchanged and give identical subpaths.
    EXPECT_EQ(seg.layers.size(), layers);
    ASSERT_EQ(a.shapes.size(), b.shapes.size());
    for (size_t i = 0; i < a.shapes.size(); ++i)
        EXPECT_EQ(a.shapes[i].paths.subpaths, b.shapes[i].paths.subpaths);
    // No optimizer passes: phase 2 is still reported once, at 1.0.
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), std::make_pair(2u, 1.0f)), 1);
    // The phase-2 completion is also the very last report.
    EXPECT_EQ(rec.calls.back(), std::make_pair(2u, 1.0f));
}

}  // namespace
}  // namespace qv::tracer
