/*
 * Tests the binary frontend. It checks fixed thresholding and speckle filtering on a small image,
 * the adaptive comparison with the local mean at several percents and with window 3, and a
 * Config-built trace. That trace covers SVG output, the adaptive window setting, the error for an
 * empty image and cancellation.
 */
#include <gtest/gtest.h>

#include "tracer/config.h"
#include "tracer/error.h"
#include "tracer/frontend/binary.h"
#include "tracer/tests/test_images.h"

namespace qv::tracer {
namespace {

using testing::fill_box;
using testing::filled;

constexpr Color kWhite{255, 255, 255, 255};

TEST(BinaryFrontend, FixedThresholdKeepsLargeEnoughDarkParts) {
    ColorImage img = filled(10, 6, kWhite);
    fill_box(img, 1, 1, 4, 4, {127, 127, 127, 255});  // grey 127 < 128: dark, 9 pixels
    img.set_pixel(8, 2, {30, 30, 30, 0});             // alpha plays no part: dark, 1 pixel
    fill_box(img, 6, 4, 9, 5, {128, 128, 128, 255});  // grey 128: light

    // With speckle 0 both dark parts are kept, as black layers whatever their source grey: first
    // the box at (1,1), then the single pixel at x 8.
    const Segmentation all = BinaryFrontend(BinaryFrontend::Fixed{128}, 0, false).segment(img);
    ASSERT_EQ(all.layers.size(), 2u);
    EXPECT_EQ(all.layers[0].mask.x, 1);
    EXPECT_EQ(all.layers[0].mask.y, 1);
    EXPECT_EQ(all.layers[0].mask.area(), 9u);
    EXPECT_EQ(all.layers[0].color, (Color{0, 0, 0, 255}));
    EXPECT_EQ(all.layers[1].mask.x, 8);

    // With speckle 4 only the nine-pixel box remains, and the single pixel is dropped.
    const Segmentation big = BinaryFrontend(BinaryFrontend::Fixed{128}, 4, false).segment(img);
    EXPECT_EQ(big.layers.size(), 1u);
    EXPECT_TRUE(
        BinaryFrontend(BinaryFrontend::Fixed{128}, 0, false).segment(filled(4, 4, kWhite)).layers.empty());
}

TEST(BinaryFrontend, AdaptiveComparesWithLocalMean) {
    struct Case {
        Color fill;
        double percent;
        uint64_t dark;
    };
    // A uniform image equals its mean everywhere: dark at 0 %, light at 15 % unless black.
    const Case cases[] = {{{90, 90, 90, 255}, 0, 100 * 40},
                          {{90, 90, 90, 255}, 15, 0},
                          {{0, 0, 0, 255}, 15, 100 * 40},
                          {{90, 90, 90, 255}, -5, 100 * 40}};
    for (const auto& c : cases) {
        const BinaryImage dark = BinaryFrontend(BinaryFrontend::Adaptive{0, c.percent}, 0, false)
                                     .threshold(filled(100, 40, c.fill));
        EXPECT_EQ(dark.area(), c.dark) << c.percent;
    }

    // Window 3 over a centre of grey g among eight of 100: dark when 9g <= 0.85 (800 + g),
    // that is g <= 83.4.
    ColorImage img = filled(3, 3, {100, 100, 100, 255});
    img.set_pixel(1, 1, {83, 83, 83, 255});
    // For 83, 9 × 83 = 747 is at most 0.85 × 883 = 750.55, so it is dark; for 84, 756 exceeds 0.85
    // × 884 = 751.4, so it is light.
    EXPECT_TRUE(BinaryFrontend(BinaryFrontend::Adaptive{3, 15}, 0, false).threshold(img).get_pixel(1, 1));
    img.set_pixel(1, 1, {84, 84, 84, 255});
    EXPECT_FALSE(BinaryFrontend(BinaryFrontend::Adaptive{3, 15}, 0, false).threshold(img).get_pixel(1, 1));
}

TEST(BinaryFrontend, BuiltFromConfigAndTraced) {
    Config c;
    c.clustering = Clustering::Binary;
    c.filter_speckle = 0;
    c.fit_mode = FitMode::Pixel;
    c.path_precision = 0;
    ColorImage img = filled(6, 6, kWhite);
    fill_box(img, 2, 1, 4, 5, {10, 10, 10, 255});
    const std::string svg = Config::build(c).to_svg(img);
    // With pixel fitting and precision 0, the box filled from (2,1) to (4,5) traces as exactly
    // that rectangle in black.
    EXPECT_NE(svg.find("<path d=\"M2,1L4,1L4,5L2,5Z\" fill=\"#000000\"/>\n"), std::string::npos) << svg;

    c.adaptive = true;
    c.adaptive_window = 5;
    const Pipeline adaptive = Config::build(c);
    const auto* front = dynamic_cast<const BinaryFrontend*>(adaptive.frontend.get());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(std::get<BinaryFrontend::Adaptive>(front->mode()).window, 5);

    // A zero-width image must make the trace throw an Error.
    EXPECT_THROW(Config::build(c).to_svg(ColorImage::new_w_h(0, 3)), Error);

    CancelToken token;
    token.cancel();
    IgnoreProgress sink;
    // The token is cancelled before the run starts, so the run must throw Cancelled rather than
    // return a result.
    try {
        Config::build(c).run_with_progress(img, Ctx(token, sink));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Cancelled);
    }
}

}  // namespace
}  // namespace qv::tracer
