#include "engine/pipeline/image_filters.h"

#include <gtest/gtest.h>

#include "engine/pipeline/tests/drawn_images.h"

namespace qv {
namespace {

TEST(ImageFiltersTest, ResamplingKeepsFlatChannelsAndAveragesDetailAway) {
    // Colour under zero alpha must survive: channels are resampled independently.
    const auto flat = test::solidImage(50, 30, {200, 10, 90, 0});
    for (auto [tw, th] : {std::pair{20, 12}, std::pair{3, 3}, std::pair{120, 70}}) {
        const auto out = ImageFilters::resampleRGBA8(flat.pixels, 50, 30, tw, th);
        ASSERT_EQ(out.size(), std::size_t(tw * th * 4));
        for (std::size_t i = 0; i < out.size(); i += 4) {
            ASSERT_EQ(out[i], 200);
            ASSERT_EQ(out[i + 1], 10);
            ASSERT_EQ(out[i + 2], 90);
            ASSERT_EQ(out[i + 3], 0);
        }
    }
    // A one-pixel checkerboard reduced eightfold is close to its mean grey.
    test::Colour black{0, 0, 0, 255}, white{255, 255, 255, 255};
    auto checker = test::solidImage(64, 64, white);
    for (int y = 0; y < 64; ++y)
        for (int x = (y % 2); x < 64; x += 2) test::setPixel(checker, x, y, black);
    const auto small = ImageFilters::resampleRGBA8(checker.pixels, 64, 64, 8, 8);
    for (std::size_t i = 0; i < small.size(); i += 4) {
        EXPECT_NEAR(small[i], 128, 6);
        EXPECT_EQ(small[i + 3], 255);
    }
    // Same size is an exact copy.
    EXPECT_EQ(ImageFilters::resampleRGBA8(checker.pixels, 64, 64, 64, 64), checker.pixels);
}

TEST(ImageFiltersTest, BoxBlurRepeatsBorderPixels) {
    auto image = test::solidImage(3, 3, {0, 0, 0, 0});
    test::setPixel(image, 0, 0, {90, 9, 0, 255});
    const auto blurred = ImageFilters::boxBlur3x3RGBA8(image.pixels, 3, 3);
    // The corner is seen four times by its own clamped neighbourhood.
    EXPECT_EQ(blurred[0], 40);
    EXPECT_EQ(blurred[1], 4);
    EXPECT_EQ(blurred[3], 113);
    // The centre sees it once; the far corner not at all.
    EXPECT_EQ(blurred[(1 * 3 + 1) * 4], 10);
    EXPECT_EQ(blurred[(2 * 3 + 2) * 4], 0);
}

TEST(ImageFiltersTest, SymmetricBlursSpreadTheTapsAndRepeatTheEnds) {
    // Taps beyond the nearest neighbours are zero, so the results are easy to read.
    const ImageFilters::SymmetricTaps half{0.5f, 0.25f};
    constexpr std::size_t r = ImageFilters::kSymmetricRadius;
    auto blurred = [&](std::vector<float> row, std::size_t channels) {
        std::vector<float> padded(row.size() + 2 * r * channels), out(row.size());
        std::copy(row.begin(), row.end(), padded.begin() + std::ptrdiff_t(r * channels));
        ImageFilters::repeatRowEnds(padded.data() + r * channels, row.size(), channels, r);
        ImageFilters::blurRowSymmetric(padded.data() + r * channels, row.size(), channels, half, out.data());
        return out;
    };
    EXPECT_EQ(blurred({0, 0, 16, 0, 0}, 1), (std::vector<float>{0, 4, 8, 4, 0}));
    EXPECT_EQ(blurred({10, 0, 0, 0, 42}, 1), (std::vector<float>{7.5f, 2.5f, 0, 10.5f, 31.5f}));
    // Interleaved channels are blurred each on its own.
    EXPECT_EQ(blurred({16, 0, 0, 0, 0, 8}, 2), (std::vector<float>{12, 0, 4, 2, 0, 6}));
    // Rows longer than one block of the vectorised loop.
    std::vector<float> impulse(37, 0.0f);
    impulse[20] = 8;
    const auto spread = blurred(impulse, 1);
    for (std::size_t i = 0; i < spread.size(); ++i)
        EXPECT_EQ(spread[i], i == 20 ? 4.0f : (i == 19 || i == 21) ? 2.0f : 0.0f) << i;

    // Down a column: the centre row is rows[r], the repeated top row stands above it.
    const std::vector<float> top(37, 4.0f), bottom(37, 8.0f);
    const float* rows[2 * r + 1];
    for (std::size_t k = 0; k <= 2 * r; ++k) rows[k] = k <= r ? top.data() : bottom.data();
    std::vector<float> column(37);
    ImageFilters::blurRowsSymmetric(rows, column.size(), half, column.data());
    EXPECT_EQ(column, std::vector<float>(37, 5.0f));
}

TEST(ImageFiltersTest, SobelMagnitudeOfStepsAndRamps) {
    // A vertical step from 0 to 100 between columns 2 and 3.
    std::vector<float> step(6 * 4, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 3; x < 6; ++x) step[y * 6 + x] = 100.0f;
    const auto m = ImageFilters::sobelMagnitude(step, 6, 4);
    for (int y = 0; y < 4; ++y) {
        EXPECT_FLOAT_EQ(m[y * 6 + 0], 0.0f);
        EXPECT_FLOAT_EQ(m[y * 6 + 2], 400.0f);
        EXPECT_FLOAT_EQ(m[y * 6 + 3], 400.0f);
        EXPECT_FLOAT_EQ(m[y * 6 + 5], 0.0f);
    }
    // A diagonal ramp: both gradients are 8 inside, the border sees half a step.
    std::vector<float> ramp(5 * 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ramp[y * 5 + x] = float(x + y);
    const auto r = ImageFilters::sobelMagnitude(ramp, 5, 5);
    EXPECT_FLOAT_EQ(r[2 * 5 + 2], std::sqrt(128.0f));
    EXPECT_FLOAT_EQ(r[0], std::sqrt(32.0f));
}

}  // namespace
}  // namespace qv
