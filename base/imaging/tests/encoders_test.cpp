/*
 * Checks encodePNG and encodeJPEG by decoding their output with loadStraightRGBA. PNG keeps
 * straight pixels up to the premultiply round trip. An optional longest side scales the image as
 * resizeRGBA does. Malformed records are refused before any resize. JPEG flattens alpha over white
 * and clamps its quality.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/imaging/image_codec.h"
#include "base/imaging/tests/fixtures.h"

namespace qv {
namespace {

using namespace imaging_test;

RGBAImage decode(const Bytes& bytes) {
    return ImageCodec::loadStraightRGBA(bytes, "encoded");
}

TEST(EncodePNG, RoundTripsStraightPixels) {
    const RGBAImage picture = makePicture(13, 9, true);
    const Bytes png = ImageCodec::encodePNG(picture);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
    EXPECT_EQ(decode(png), settled(picture));
    const RGBAImage opaque = makePicture(13, 9, false);
    // An opaque picture is unchanged by that round trip, so it comes back exactly.
    EXPECT_EQ(decode(ImageCodec::encodePNG(opaque)), opaque);
}

TEST(EncodePNG, TheFastEncodingHoldsTheSamePixels) {
    for (const bool alpha : {true, false}) {
        const RGBAImage picture = makePicture(13, 9, alpha);
        EXPECT_EQ(decode(ImageCodec::encodePNG(picture, std::nullopt, ImageCodec::PNGCompression::fast)),
                  decode(ImageCodec::encodePNG(picture)));
    }
}

TEST(EncodePNG, LongestSideLimit) {
    const RGBAImage wide = solidImage(1000, 250, 10, 20, 30, 255);
    struct Case {
        std::optional<std::int64_t> maxDim;
        std::int64_t width;
        std::int64_t height;
    };
    const std::vector<Case> cases = {
        {512, 512, 128},           {1000, 1000, 250}, {4096, 1000, 250},
        {std::nullopt, 1000, 250}, {0, 1, 1},         {3, 3, 1},
    };
    for (const auto& c : cases) {
        const RGBAImage out = decode(ImageCodec::encodePNG(wide, c.maxDim));
        EXPECT_EQ(out.width, c.width) << c.maxDim.value_or(-1);
        EXPECT_EQ(out.height, c.height) << c.maxDim.value_or(-1);
        EXPECT_EQ(pixel(out, 0, 0), (std::vector<int>{10, 20, 30, 255}));
    }
    // The downscale is the bilinear resize.
    const RGBAImage picture = makePicture(40, 20, true);
    EXPECT_EQ(decode(ImageCodec::encodePNG(picture, 10)),
              settled(ImageCodec::resizeRGBA(picture, 10, 5, false)));
}

TEST(EncodeRaster, MalformedImageIsRefused) {
    // With a longest side the image would be resized first; the resampler must never see it.
    for (const std::optional<std::int64_t> maxDim :
         {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1}}) {
        for (const bool jpeg : {false, true}) {
            try {
                const RGBAImage bad{{1, 2, 3}, 20, 20};
                jpeg ? ImageCodec::encodeJPEG(bad, 0.9, maxDim) : ImageCodec::encodePNG(bad, maxDim);
                ADD_FAILURE() << "encoded a malformed image";
            } catch (const ImageCodecError& error) {
                EXPECT_EQ(error.kind, ImageCodecError::Kind::encodingFailed);
                EXPECT_STREQ(error.what(), "Failed to construct premultiplied image");
            }
        }
    }
}

TEST(EncodeJPEG, FlattensOverWhiteBeforeCompressing) {
    RGBAImage image = solidImage(16, 16, 200, 100, 50, 128);
    // 200 at alpha 128 over white is 200 * 128 / 255 + 255 * 127 / 255 = 100.4 + 127 = 227.4,
    // hence 227; green and blue give 177 and 152 the same way.
    const RGBAImage decoded = decode(ImageCodec::encodeJPEG(image, 1.0));
    const auto p = pixel(decoded, 8, 8);
    EXPECT_NEAR(p[0], 227, 2);
    EXPECT_NEAR(p[1], 177, 2);
    EXPECT_NEAR(p[2], 152, 2);
    EXPECT_EQ(p[3], 255);
    const auto clear = pixel(decode(ImageCodec::encodeJPEG(solidImage(16, 16, 0, 0, 0, 0), 0.9)), 3, 3);
    // Fully clear pixels flatten to white.
    for (int c = 0; c < 3; ++c) EXPECT_GE(clear[c], 253);
    EXPECT_EQ(image, solidImage(16, 16, 200, 100, 50, 128));  // the input is not changed
}

TEST(EncodeJPEG, QualityIsClampedAndDownscaleApplies) {
    const RGBAImage picture = makePicture(48, 32, false);
    const Bytes best = ImageCodec::encodeJPEG(picture, 1.0);
    const Bytes worst = ImageCodec::encodeJPEG(picture, 0.05);
    // Quality above 1 gives the same bytes as 1, and zero or negative quality gives the same bytes
    // as 0.05.
    EXPECT_EQ(ImageCodec::encodeJPEG(picture, 3.0), best);
    EXPECT_EQ(ImageCodec::encodeJPEG(picture, 0.0), worst);
    EXPECT_EQ(ImageCodec::encodeJPEG(picture, -2.0), worst);
    EXPECT_LT(worst.size(), ImageCodec::encodeJPEG(picture, 0.5).size());
    EXPECT_LT(ImageCodec::encodeJPEG(picture, 0.5).size(), best.size());
    const RGBAImage small = decode(ImageCodec::encodeJPEG(picture, 0.8, 24));
    // 48 x 32 capped at 24 keeps its 3:2 shape as 24 x 16.
    EXPECT_EQ(small.width, 24);
    EXPECT_EQ(small.height, 16);
}

}  // namespace
}  // namespace qv
