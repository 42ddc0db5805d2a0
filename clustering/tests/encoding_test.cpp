/*
 * Checks ShapeEncoding, which turns a binary or grey image into layers of bits, flattens them into
 * one code, prints the code as hex or binary text, and decodes it back to an image. Images are
 * first resampled to a power-of-two square, and the code length depends only on that side. The
 * diff cases fix the weighted score that compares two codes level by level.
 */
#include <gtest/gtest.h>

#include "clustering/shape/encoding.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using SE = ShapeEncoding;

Bits bits_of(const char* text) {
    return SE::bitstring_to_bits(text);
}

TEST(ShapeEncoding, SinglePixel) {
    BinaryImage one = BinaryImage::new_w_h(1, 1);
    one.set_pixel(0, 0, true);
    const SE e = SE::encode_binary_image_as_shape_encoding(one);
    EXPECT_EQ(e.size, 1u);
    ASSERT_EQ(e.layers.size(), 1u);
    EXPECT_EQ(e.bits(), (Bits{true}));
    // A single 1 bit is padded to a full nibble with trailing zeros, giving "8". When parsed, "00"
    // still yields a single bit, so the parser does not simply turn each digit into four bits.
    EXPECT_EQ(e.hexstring(), ShapeEncodingString::hex("8"));
    EXPECT_EQ(SE::hexstring_to_bits("8"), (Bits{true}));
    EXPECT_EQ(SE::hexstring_to_bits("00"), (Bits{false}));
}

TEST(ShapeEncoding, TwoByTwoCode) {
    const BinaryImage image = BinaryImage::from_string("**\n.*\n");
    const SE e = SE::encode_binary_image_as_shape_encoding(image);
    EXPECT_EQ(e.layers[0], (Bits{true, false}));
    EXPECT_EQ(e.layers[1], (Bits{true, true, true, false}));
    // Although the two layers hold 2 + 4 bits, the flattened code has 5.
    EXPECT_EQ(e.bits(), bits_of("11110"));
    EXPECT_EQ(e.length(), 5u);
    EXPECT_EQ(e.hexstring().text, "F0");
    // The trim form drops the trailing zero nibble, turning "F0" into "F".
    EXPECT_EQ(e.hexstring_trim().text, "F");
    EXPECT_EQ(e.bitstring().text, "11110");
    EXPECT_EQ(SE::hexstring_to_bits("F0"), e.bits());
    EXPECT_EQ(SE::decode_from(e.hexstring()), image);
    EXPECT_EQ(SE::encode_binary_image(image).first, e.hexstring());
}

TEST(ShapeEncoding, ResamplesToPowersOfTwo) {
    struct Case {
        size_t side;
        size_t square;
        size_t length;
    };
    // Sides go up to the next power of two, with a minimum of 2 (an empty 0 x 0 image still
    // encodes as 2 x 2). The lengths for sides 2, 4, 8 and 16 are 5, 25, 105 and 425.
    for (const auto& c : {Case{3, 4, 25}, Case{5, 8, 105}, Case{0, 2, 5}, Case{16, 16, 425}}) {
        BinaryImage image = BinaryImage::new_w_h(c.side, c.side);
        if (c.side > 0)
            image.set_pixel(0, 0, true);
        const SE e = SE::encode_binary_image_as_shape_encoding(image);
        EXPECT_EQ(e.size, c.square);
        EXPECT_EQ(e.bits().size(), c.length);
        EXPECT_EQ(SE::length_from_size(c.square), c.length);
    }
    EXPECT_EQ(SE::length_from_area(65536), 109225u);
}

TEST(ShapeEncoding, CodesDecodeToTheResampledShape) {
    const BinaryImage cross = BinaryImage::from_string(
        "..**....\n"
        "..**....\n"
        "********\n"
        "********\n"
        "..**....\n"
        "..**....\n"
        "..**....\n"
        "..**....\n");
    const SE e = SE::encode_binary_image_as_shape_encoding(cross);
    EXPECT_EQ(SE::decode_from(e.hexstring()), cross);
    EXPECT_EQ(SE::bits_to_binary_image(SE::bitstring_to_bits(e.bitstring().text)), cross);
}

TEST(ShapeEncoding, GreyImagesCountInk) {
    ColorImage image = ColorImage::new_w_h(2, 2);
    // Every byte, alpha included, starts at 255, giving a white opaque image. The two pixels set
    // to black are the ink.
    for (auto& byte : image.pixels) byte = 255;
    image.set_pixel(0, 0, {0, 0, 0, 255});
    image.set_pixel(1, 1, {0, 0, 0, 255});
    const SE e = SE::encode_grayscale_image_as_shape_encoding_and_size(image);
    EXPECT_EQ(e.layers[0], (Bits{true, false}));               // 2 of 4
    EXPECT_EQ(e.layers[1], (Bits{true, false, true, false}));  // spiral (0,0), (1,0), (1,1), (0,1)
}

TEST(ShapeEncoding, ParsingFailures) {
    // Six hex digits give n = 24 bits, a length the parser rejects.
    EXPECT_STOPS_WITH(SE::hexstring_to_bits("ABCDEF"), "not implemented: n=24");
    EXPECT_STOPS_WITH(SE::hexstring_to_bits("G0"), "invalid digit found in string");
    EXPECT_STOPS_WITH(SE::bitstring_to_bits("0120"), "invalid digit found in string");
    // A one-bit binary string does not decode to an image, even though a one-bit hex code ("8")
    // parses.
    EXPECT_STOPS_WITH(SE::decode_from(ShapeEncodingString::bit("1")), "explicit panic");
    EXPECT_STOPS_WITH(SE::bits_to_binary_image_with_limit(Bits(3), 5), "index out of bounds");
    EXPECT_STOPS_WITH(SE::layer_shift(2), "impossible");
    // Hex digits are read case-insensitively, and a missing trailing zero nibble is implied.
    EXPECT_EQ(SE::hexstring_to_bits("f"), SE::hexstring_to_bits("F0"));
    EXPECT_EQ(SE::bitstring_to_bits("+1"), (Bits{false, true}));  // "+1000000" parses as 64
}

TEST(ShapeEncodingDiff, LevelsWeightedAndRemainders) {
    const Bits code = bits_of("11110");
    // Identical codes still score 53888, not 0, so any comparison of scores is made against this
    // baseline.
    EXPECT_EQ(SE::shape_encoding_diff_bits(code, code), 53888u);
    // A flipped finest bit costs one difference at the 4-cell level.
    EXPECT_EQ(SE::shape_encoding_diff_bits(code, bits_of("11111")), 53888u + (1u << 8));
    // The top bit: capped at max(e - 1, 1) = 1 difference for the single cell.
    EXPECT_EQ(SE::shape_encoding_diff_bits(code, bits_of("01110")), 53888u + (1u << 8));
    EXPECT_EQ(SE::shape_encoding_diff_layer(code, bits_of("10001"), 1), 3u << 8);
    // Two empty codes score 54656, which is 768 = 3 << 8 above the baseline for identical 5-bit
    // codes.
    EXPECT_EQ(SE::shape_encoding_diff_bits(Bits{}, Bits{}), 54656u);

    EXPECT_EQ(SE::shape_encoding_diff(ShapeEncodingString::hex("F0"), ShapeEncodingString::hex("F0")),
              53888u);
    EXPECT_EQ(ShapeEncodingString::diff(ShapeEncodingString::bit("11110"), ShapeEncodingString::bit("11110")),
              53888u);
    // Both arguments must use the same text form; mixing hex and binary stops rather than
    // converting.
    EXPECT_STOPS_WITH(
        SE::shape_encoding_diff(ShapeEncodingString::hex("F0"), ShapeEncodingString::bit("11110")),
        "different encoding type");
}

}  // namespace
}  // namespace qv::clustering
