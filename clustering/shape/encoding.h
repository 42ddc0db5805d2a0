#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clustering/image/format.h"
#include "clustering/point.h"

namespace qv::clustering {

// Cells of a side x side grid (side a power of two) from the centre outward: start at
// (side/2 - 1, side/2 - 1) and walk runs of 1, 1, 2, 2, 3, 3, ... cells right, down,
// left, up. Coarse-to-fine codes list their cells in this order.
std::vector<PointI32> centre_spiral_order(size_t side);

using Bits = std::vector<bool>;

// A shape code as text: upper-case hexadecimal digits or '0'/'1' characters.
struct ShapeEncodingString {
    enum class Kind : uint8_t { HexString = 0, BitString = 1 };

    Kind kind = Kind::HexString;
    std::string text;

    static ShapeEncodingString hex(std::string text) { return {Kind::HexString, std::move(text)}; }
    static ShapeEncodingString bit(std::string text) { return {Kind::BitString, std::move(text)}; }
    static uint64_t diff(const ShapeEncodingString& a, const ShapeEncodingString& b);

    friend bool operator==(const ShapeEncodingString&, const ShapeEncodingString&) = default;
};

// A quad pyramid of coverage counts over a power-of-two square, coarsest level first;
// level t holds one value per cell of a 2^t x 2^t grid in centre-spiral order.
struct ShapeEncoding {
    std::vector<Bits> layers;
    size_t size = 0;

    static ShapeEncoding encode_binary_image_as_shape_encoding(const BinaryImage& image);
    static ShapeEncoding encode_grayscale_image_as_shape_encoding_and_size(const ColorImage& image);

    // The flat code: the top bit planes of the coarse levels, then the finest level.
    Bits bits() const;
    size_t length() const;
    ShapeEncodingString bitstring() const;
    ShapeEncodingString hexstring() const;
    ShapeEncodingString hexstring_trim() const;

    static size_t length_from_area(size_t n);
    static size_t length_from_size(size_t side);
    static uint32_t layer_shift(uint64_t cells);

    static std::string bits_to_bitstring(const Bits& bits);
    static std::string bits_to_hexstring(const Bits& bits);
    static Bits bitstring_to_bits(std::string_view text);
    static Bits hexstring_to_bits(std::string_view text);
    static size_t hexstring_to_bits_length(size_t byte_rounded_bits);

    static BinaryImage bits_to_binary_image_with_limit(const Bits& bits, size_t limit);
    static BinaryImage bits_to_binary_image(const Bits& bits);
    static BinaryImage decode_from(const ShapeEncodingString& code);

    static std::pair<ShapeEncodingString, size_t> encode_binary_image_as_hex_encoding(
        const BinaryImage& image);
    static std::pair<ShapeEncodingString, size_t> encode_binary_image(const BinaryImage& image);

    // Level-weighted Hamming distance of two codes.
    static uint64_t shape_encoding_diff(const ShapeEncodingString& a, const ShapeEncodingString& b);
    static uint64_t shape_encoding_diff_bits(const Bits& a, const Bits& b);
    static uint64_t shape_encoding_diff_layer(const Bits& a, const Bits& b, uint32_t layer);
};

}  // namespace qv::clustering
