/*
 * Checks ImageCodec's alpha conversions against hand-worked pixels: premultiply returns new bytes
 * and leaves its source alone, unpremultiplyInPlace rewrites a buffer for a given pixel count, and
 * makePremultipliedImage also validates the record. A sweep over every alpha and colour pair
 * checks that unpremultiplying and then premultiplying lands back on the same value.
 */
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"

namespace qv {
namespace {

struct AlphaCase {
    std::vector<std::uint8_t> straight;
    std::vector<std::uint8_t> premultiplied;
};

TEST(Premultiply, RoundsAsSpecifiedAndLeavesSourceAlone) {
    // The expected values match c * a / 255 rounded to nearest: 200 * 128 / 255 = 100.39 gives
    // 100, 30 * 3 / 255 = 0.35 gives 0, and 128 * 254 / 255 = 127.498 gives 127.
    const std::vector<AlphaCase> cases = {
        {{200, 100, 50, 128}, {100, 50, 25, 128}}, {{10, 20, 30, 3}, {0, 0, 0, 3}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}},        {{9, 8, 7, 255}, {9, 8, 7, 255}},
        {{90, 80, 70, 0}, {0, 0, 0, 0}},           {{255, 128, 1, 254}, {254, 127, 1, 254}},
    };
    for (const auto& c : cases) {
        const RGBAImage image{c.straight, 1, 1};
        EXPECT_EQ(ImageCodec::premultiply(image), c.premultiplied)
            << int(c.straight[0]) << "," << int(c.straight[3]);
        EXPECT_EQ(image.pixels, c.straight);
    }
}

TEST(Unpremultiply, RoundsClampsAndHonoursPixelCount) {
    // Each straight value is c * 255 / a rounded: 100 * 255 / 128 = 199.2 gives 199, 3 * 255 / 2 =
    // 382.5 is clamped to 255, and alpha 0 clears the colour.
    const std::vector<AlphaCase> cases = {
        {{199, 100, 50, 128}, {100, 50, 25, 128}},
        {{255, 255, 255, 2}, {3, 3, 3, 2}},  // clamped
        {{0, 0, 0, 0}, {40, 40, 40, 0}},
        {{1, 2, 3, 255}, {1, 2, 3, 255}},
        {{0, 0, 255, 1}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer = c.premultiplied;
        ImageCodec::unpremultiplyInPlace(buffer, 1);
        EXPECT_EQ(buffer, c.straight);
    }
    // Only the first pixel is converted because the count is 1: 50 * 255 / 100 = 127.5 rounds up
    // to 128, and the second pixel keeps its bytes.
    std::vector<std::uint8_t> two = {50, 50, 50, 100, 50, 50, 50, 100};
    ImageCodec::unpremultiplyInPlace(two, 1);
    EXPECT_EQ(two, (std::vector<std::uint8_t>{128, 128, 128, 100, 50, 50, 50, 100}));
}

TEST(Unpremultiply, InvertsPremultiplyForEveryOpaqueEnoughValue) {
    // Premultiplying what unpremultiply gives back must land on the same premultiplied value;
    // encoders and decoders rely on this to keep images stable across round trips.
    for (int a = 1; a < 255; ++a) {
        // Only c <= a is swept, since a premultiplied channel never exceeds its alpha.
        for (int c = 0; c <= a; ++c) {
            std::vector<std::uint8_t> buffer = {std::uint8_t(c), 0, 0, std::uint8_t(a)};
            ImageCodec::unpremultiplyInPlace(buffer, 1);
            const auto again = ImageCodec::premultiply(RGBAImage{buffer, 1, 1});
            ASSERT_EQ(again[0], c) << "alpha " << a;
        }
    }
}

TEST(MakePremultipliedImage, GivesPremultipliedCopyAndRejectsMalformedImages) {
    const RGBAImage image{{200, 100, 50, 128, 1, 2, 3, 0}, 2, 1};
    const PremultipliedImage platform = ImageCodec::makePremultipliedImage(image);
    EXPECT_EQ(platform.width, 2);
    EXPECT_EQ(platform.height, 1);
    EXPECT_EQ(platform.pixels, (std::vector<std::uint8_t>{100, 50, 25, 128, 0, 0, 0, 0}));

    // The three records break the size rule by having too few bytes, zero sizes, and a negative
    // height.
    for (const RGBAImage& bad :
         {RGBAImage{{1, 2, 3}, 1, 1}, RGBAImage{{}, 0, 0}, RGBAImage{{1, 2, 3, 4}, 1, -1}}) {
        try {
            ImageCodec::makePremultipliedImage(bad);
            ADD_FAILURE() << "accepted a malformed image";
        } catch (const ImageCodecError& error) {
            EXPECT_EQ(error.kind, ImageCodecError::Kind::encodingFailed);
            EXPECT_STREQ(error.what(), "Failed to construct premultiplied image");
        }
    }
}

}  // namespace
}  // namespace qv
