/*
 * Tests the colour-cluster frontend. It checks how the frontend picks a key colour that the image
 * does not use, and the errors for an empty image and for an image that uses every candidate. It
 * also checks the order and coverage of the layers, the progress reports and the response to
 * cancellation. covers tells whether a layer's mask, placed at its offset, sets a given pixel, and
 * key_of returns the key chosen for an image.
 */
#include <gtest/gtest.h>

#include "tracer/error.h"
#include "tracer/frontend/color_cluster.h"
#include "tracer/tests/test_images.h"

namespace qv::tracer {
namespace {

using testing::fill_box;
using testing::filled;

constexpr Color kOrange{255, 128, 0, 255};
constexpr Color kClear{0, 0, 0, 0};

const ColorClusterFrontend kFrontend(0, 0, 16);

// Image coordinates are translated into the mask's own frame, and any point outside the mask's
// bounds counts as uncovered.
bool covers(const Layer& layer, int32_t x, int32_t y) {
    const int32_t i = x - layer.mask.x, j = y - layer.mask.y;
    return i >= 0 && j >= 0 && i < int32_t(layer.mask.image.width) && j < int32_t(layer.mask.image.height) &&
           layer.mask.image.get_pixel(size_t(i), size_t(j));
}

Color key_of(const ColorImage& img) {
    return kFrontend.prepare_cluster_input(img).key_color;
}

// An opaque logo with a transparent hole that the rows 0, h/4, h/2, 3h/4 and h-1 all miss.
TEST(ColorClusterFrontend, HoleMissedBySampledRowsStillGetsKey) {
    ColorImage logo = filled(40, 40, kOrange);
    fill_box(logo, 12, 12, 18, 18, kClear);
    // The image uses none of the candidates, so the first one, red, becomes the key even though no
    // sampled row crosses the hole.
    EXPECT_EQ(key_of(logo), (Color{255, 0, 0, 255}));

    const Segmentation seg = kFrontend.segment(logo);
    ASSERT_EQ(seg.layers.size(), 1u);
    EXPECT_EQ(seg.layers[0].color, kOrange);
    EXPECT_TRUE(covers(seg.layers[0], 0, 0));
    for (int32_t y = 12; y < 18; ++y)
        for (int32_t x = 12; x < 18; ++x) EXPECT_FALSE(covers(seg.layers[0], x, y)) << x << "," << y;
}

TEST(ColorClusterFrontend, KeyCandidateOrder) {
    ColorImage opaque = filled(3, 3, kOrange);
    EXPECT_TRUE(key_of(opaque).is_zero());

    ColorImage img = filled(4, 1, kClear);
    EXPECT_EQ(key_of(img), (Color{255, 0, 0, 255}));
    // Once a pixel uses red, the next candidate, green, is chosen.
    img.set_pixel(1, 0, {255, 0, 0, 255});
    EXPECT_EQ(key_of(img), (Color{0, 255, 0, 255}));

    // The six primaries and black in use: the grid continues at (0, 0, 37).
    ColorImage busy = filled(8, 1, kClear);
    const Color used[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255}, {255, 255, 0, 255},
                          {0, 255, 255, 255}, {255, 0, 255, 255}, {0, 0, 0, 255}};
    for (size_t i = 0; i < 7; ++i) busy.set_pixel(i, 0, used[i]);
    // After the six primaries come grid colours in steps of 37 per channel; (0,0,0) is taken by
    // black here, so the next one, (0,0,37), is chosen.
    EXPECT_EQ(key_of(busy), (Color{0, 0, 37, 255}));
}

TEST(ColorClusterFrontend, EmptyAndKeylessImagesFail) {
    try {
        kFrontend.segment(ColorImage::new_w_h(0, 5));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::EmptyImage);
        EXPECT_STREQ(e.what(), "input image is empty");
    }

    // Every one of the 349 candidates present, plus one transparent pixel.
    ColorImage all = ColorImage::new_w_h(350, 1);
    const Color primaries[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                               {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    size_t x = 0;
    for (Color c : primaries) all.set_pixel(x++, 0, c);
    for (int r = 0; r < 7; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 7; ++b)
                all.set_pixel(x++, 0, {uint8_t(37 * r), uint8_t(37 * g), uint8_t(37 * b), 255});
    all.set_pixel(x, 0, {0, 0, 0, 0});
    try {
        kFrontend.segment(all);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::NoKeyColor);
        EXPECT_STREQ(e.what(), "unable to find an unused color in image to use as key");
    }
}

TEST(ColorClusterFrontend, LayersInDrawingOrderAndCoverOpaqueImage) {
    // The worked clustering example: a 3x3 square on an 8x8 field.
    ColorImage img = filled(8, 8, {10, 20, 30, 255});
    fill_box(img, 2, 2, 5, 5, {200, 50, 50, 255});
    // The copy lets the test confirm that segment leaves its input unchanged.
    const ColorImage before = img;
    const Segmentation seg = kFrontend.segment(img);
    EXPECT_EQ(img, before);
    ASSERT_EQ(seg.layers.size(), 2u);
    EXPECT_EQ(seg.width, 8u);
    EXPECT_EQ(seg.layers[0].color, (Color{10, 20, 30, 255}));
    EXPECT_EQ(seg.layers[0].mask.area(), 64u);  // the field's mask includes the kept square
    EXPECT_EQ(seg.layers[1].color, (Color{200, 50, 50, 255}));
    EXPECT_EQ(seg.layers[1].mask.x, 2);
    EXPECT_EQ(seg.layers[1].mask.y, 2);
    EXPECT_EQ(seg.layers[1].mask.area(), 9u);
}

TEST(ColorClusterFrontend, FullyTransparentImageHasNoLayers) {
    EXPECT_TRUE(kFrontend.segment(filled(5, 4, kClear)).layers.empty());
}

// Records every report in order so the test can check the whole sequence.
struct Recorder : ProgressSink {
    std::vector<std::pair<uint32_t, float>> calls;
    void report(uint32_t phase, float fraction) override { calls.emplace_back(phase, fraction); }
};

TEST(ColorClusterFrontend, ProgressAndCancellation) {
    const ColorImage img = filled(300, 300, kOrange);  // several ticks of 25600 pixels
    Recorder rec;
    const Segmentation seg = kFrontend.segment_with(img, Ctx(CancelToken(), rec));
    EXPECT_EQ(seg.layers.size(), 1u);
    // The calls must include at least the start, one intermediate report and the two closing
    // reports.
    ASSERT_GE(rec.calls.size(), 4u);
    EXPECT_EQ(rec.calls.front(), std::make_pair(0u, 0.0f));
    EXPECT_EQ(rec.calls.back(), std::make_pair(0u, 1.0f));
    // The final 1.0 is reported twice, so the last two entries are both checked.
    EXPECT_EQ(rec.calls[rec.calls.size() - 2], std::make_pair(0u, 1.0f));
    // Fractions must never decrease from one report to the next.
    for (size_t i = 1; i < rec.calls.size(); ++i) EXPECT_GE(rec.calls[i].second, rec.calls[i - 1].second);

    CancelToken token;
    token.cancel();
    Recorder cancelled;
    try {
        kFrontend.segment_with(img, Ctx(token, cancelled));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Cancelled);
    }
    // Only the start was reported: the flag is seen after the first tick.
    EXPECT_EQ(cancelled.calls, (std::vector<std::pair<uint32_t, float>>{{0, 0.0f}}));
}

}  // namespace
}  // namespace qv::tracer
