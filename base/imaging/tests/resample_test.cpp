/*
 * Pins down ImageCodec::resizeRGBA: the exact outputs of its bilinear and bicubic kernels on
 * one-row greys, including round-half-to-even, filtering on premultiplied values, clamping of
 * sizes below 1, byte-for-byte identity at the same size, and flat colour staying flat. greyRow
 * builds opaque grey rows and greyLevels reads them back, checking on each pixel that red equals
 * green and alpha stays 255.
 */
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "base/imaging/tests/fixtures.h"

namespace qv {
namespace {

using imaging_test::solidImage;

RGBAImage greyRow(const std::vector<std::uint8_t>& levels) {
    RGBAImage image{{}, static_cast<std::int64_t>(levels.size()), 1};
    for (std::uint8_t v : levels) image.pixels.insert(image.pixels.end(), {v, v, v, 255});
    return image;
}

std::vector<int> greyLevels(const RGBAImage& image) {
    std::vector<int> levels;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        EXPECT_EQ(image.pixels[i], image.pixels[i + 1]);
        EXPECT_EQ(image.pixels[i + 3], 255);
        levels.push_back(image.pixels[i]);
    }
    return levels;
}

struct RowCase {
    std::vector<std::uint8_t> source;
    std::int64_t width;
    bool bicubic;
    std::vector<int> expected;
};

// Upscaling 2 to 4 pixels, bilinear gives 64 and 191, while bicubic overshoots further to 53 and
// 202; downscaling 4 to 2 spreads likewise. The one-pixel cases average to 0.5, 1.5 and 2.5, which
// round to 0, 2 and 2.
TEST(ResizeRGBA, KernelsRoundAsSpecified) {
    const std::vector<RowCase> cases = {
        {{0, 255}, 4, false, {0, 64, 191, 255}},
        {{0, 255}, 4, true, {0, 53, 202, 255}},
        {{0, 100, 200, 255}, 2, false, {71, 209}},
        {{0, 100, 200, 255}, 2, true, {60, 221}},
        // Exact halves go to the even neighbour.
        {{0, 1}, 1, false, {0}},
        {{1, 2}, 1, false, {2}},
        {{2, 3}, 1, false, {2}},
    };
    for (const auto& c : cases) {
        const RGBAImage out = ImageCodec::resizeRGBA(greyRow(c.source), c.width, 1, c.bicubic);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, 1);
        EXPECT_EQ(greyLevels(out), c.expected) << (c.bicubic ? "bicubic " : "bilinear ") << c.source.size();
    }
}

TEST(ResizeRGBA, WorksInPremultipliedSpace) {
    // Opaque red and clear blue give alpha 127.5, rounded to even 128, while the colour stays pure
    // red: once premultiplied, the clear pixel adds nothing, whereas averaging straight values
    // would give blue 128.
    const RGBAImage redAndClearBlue{{255, 0, 0, 255, 0, 0, 255, 0}, 2, 1};
    EXPECT_EQ(ImageCodec::resizeRGBA(redAndClearBlue, 1, 1, false).pixels,
              (std::vector<std::uint8_t>{255, 0, 0, 128}));
    // The vertical pass uses the same kernels as the horizontal one.
    const RGBAImage column{{0, 0, 0, 255, 255, 255, 255, 255}, 1, 2};
    const RGBAImage tall = ImageCodec::resizeRGBA(column, 1, 4, true);
    EXPECT_EQ(greyLevels(tall), (std::vector<int>{0, 53, 202, 255}));
}

TEST(ResizeRGBA, SizesAndIdentity) {
    const RGBAImage picture = imaging_test::makePicture(7, 5, true);
    EXPECT_EQ(ImageCodec::resizeRGBA(picture, 7, 5, true), picture);  // unchanged, byte for byte
    // Zero and negative sizes are clamped to 1 rather than rejected, and the buffer still holds
    // width x height x 4 bytes.
    for (const auto& [w, h] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 3}, {-4, 0}, {3, -1}}) {
        const RGBAImage out = ImageCodec::resizeRGBA(picture, w, h, false);
        EXPECT_EQ(out.width, std::max<std::int64_t>(w, 1));
        EXPECT_EQ(out.height, std::max<std::int64_t>(h, 1));
        EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width * out.height * 4));
    }
}

TEST(ResizeRGBA, KeepsFlatColourFlatInBothDirections) {
    // Weights that don't sum to one after border cutting would tint the edges.
    const RGBAImage flat = solidImage(13, 9, 90, 180, 30, 200);
    for (bool bicubic : {false, true}) {
        // A downscale, an upscale and a mixed change cover shrinking and growing on each axis.
        for (const auto& [w, h] :
             std::vector<std::pair<std::int64_t, std::int64_t>>{{5, 4}, {31, 17}, {2, 40}}) {
            const RGBAImage out = ImageCodec::resizeRGBA(flat, w, h, bicubic);
            EXPECT_EQ(out, imaging_test::settled(solidImage(w, h, 90, 180, 30, 200)))
                << bicubic << " " << w << "x" << h;
        }
    }
}

}  // namespace
}  // namespace qv
