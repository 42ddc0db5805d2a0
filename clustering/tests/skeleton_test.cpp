/*
 * Tests sample statistics and skeletonisation: SampleStatBuilder summaries, skeletons and stroke
 * widths from to_skeleton on dots, lines and bars, and the significance and clustered_diff
 * measures. stats_of feeds values through the builder in order.
 */
#include <gtest/gtest.h>

#include "clustering/image/format.h"
#include "clustering/shape/geometry.h"
#include "clustering/statistic.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

SampleStat stats_of(std::initializer_list<int32_t> values) {
    SampleStatBuilder builder;
    for (const int32_t v : values) builder.add(v);
    return builder.build();
}

TEST(SampleStat, Summaries) {
    const SampleStat s = stats_of({7, 3, 2, 3});
    EXPECT_DOUBLE_EQ(s.mean, 3.75);
    // This is the n - 1 sample deviation: the sum of squares 71 minus 3.75 * 15 = 56.25 leaves
    // 14.75, divided by 3.
    EXPECT_NEAR(s.deviation, std::sqrt((4 + 9 + 9 + 49 - 3.75 * 15) / 3), 1e-12);
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.median, 3);
    EXPECT_EQ(s.median_frequency, 2u);
    EXPECT_EQ(s.distinct, 3u);
    const SampleStat pair = stats_of({2, 1});
    // Ties go to the smaller value: in {2, 1} both occur once, and the mode and median are 1.
    EXPECT_EQ(pair.mode, 1);
    EXPECT_EQ(pair.median, 1);
    EXPECT_EQ(pair.median_frequency, 1u);
    // No samples give a default-constructed SampleStat.
    EXPECT_EQ(stats_of({}), SampleStat{});
    // A single sample gives deviation 0.
    EXPECT_EQ(stats_of({5}).deviation, 0.0);
}

BinaryImage filled(size_t w, size_t h) {
    BinaryImage image = BinaryImage::new_w_h(w, h);
    for (size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, true);
    return image;
}

TEST(Skeleton, IsolatedPixelIsPruned) {
    BinaryImage dot = BinaryImage::new_w_h(3, 3);
    dot.set_pixel(1, 1, true);
    const auto [skeleton, widths] = dot.to_skeleton();
    // A lone pixel leaves no skeleton and no width samples, and the mean of no widths is 0.
    EXPECT_EQ(skeleton.area(), 0u);
    EXPECT_EQ(widths.count, 0u);
    EXPECT_EQ(widths.mean, 0.0);
}

TEST(Skeleton, ThinLineIsItsOwnSkeleton) {
    const BinaryImage line = filled(10, 1);
    const auto [skeleton, widths] = Shape{line}.to_skeleton();
    // A one-pixel line is its own skeleton, with one width sample of 1 per pixel.
    EXPECT_EQ(skeleton, line);
    EXPECT_EQ(widths.count, 10u);
    EXPECT_EQ(widths.mean, 1.0);
    EXPECT_EQ(widths.deviation, 0.0);
    EXPECT_EQ(widths.mode, 1);
    EXPECT_EQ(widths.median, 1);
    EXPECT_EQ(widths.distinct, 1u);
}

TEST(Skeleton, BarSkeletonRunsAlongItsMiddle) {
    const auto [skeleton, widths] = filled(20, 5).to_skeleton();
    for (size_t x = 3; x < 17; ++x) EXPECT_TRUE(skeleton.get_pixel(x, 2)) << x;
    // Away from the ends (whose corners keep short diagonal spurs) the edges are not skeleton.
    for (size_t x = 4; x < 16; ++x) {
        EXPECT_FALSE(skeleton.get_pixel(x, 0));
        EXPECT_FALSE(skeleton.get_pixel(x, 4));
    }
    // Most skeleton pixels of the 5-high bar record width 5.
    EXPECT_EQ(widths.mode, 5);
    // An over-wide image is rejected before any thinning, with its size in the message.
    EXPECT_STOPS_WITH(BinaryImage::new_w_h(70000, 1).to_skeleton(), "image too large: width=70000, height=1");
}

TEST(Significance, GrowsWithStrokeWidth) {
    BinaryImage thin = BinaryImage::new_w_h(20, 20);
    BinaryImage thick = BinaryImage::new_w_h(20, 20);
    for (size_t x = 2; x < 18; ++x) {
        thin.set_pixel(x, 10, true);
        for (size_t y = 8; y < 13; ++y) thick.set_pixel(x, y, true);
    }
    // The maximum uint32 value is passed as the second limit.
    EXPECT_LT(thin.significance(1, 4294967295u), thick.significance(1, 4294967295u));
    EXPECT_EQ(BinaryImage::clustered_diff(thick, thick), 0u);
    EXPECT_GT(BinaryImage::clustered_diff(thick, thin), 0u);
    // The bar starts at y = 8, so the 4 by 4 crop is as empty as the other image, and
    // clustered_diff stops dividing by zero.
    EXPECT_STOPS_WITH(
        BinaryImage::clustered_diff(BinaryImage::new_w_h(4, 4), thick.crop_with_rect({0, 0, 4, 4})),
        "attempt to divide by zero");
}

}  // namespace
}  // namespace qv::clustering
