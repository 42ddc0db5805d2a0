/*
 * Turns an image into a multi-level code of pixel counts and compares such codes. encode_square
 * resamples the image to a power-of-two square. For each level, from one cell down to one cell per
 * pixel, it walks the cells in centre_spiral_order and writes each cell's count in a fixed bit
 * width. bits() flattens the levels, keeping the first bit of the coarsest level, the two top bits
 * of middle levels and the whole finest level. shape_encoding_diff parses two bit or hex strings
 * and sums weighted mismatches per level.
 */
#include "clustering/shape/encoding.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "clustering/failure.h"
#include "clustering/sampler.h"

namespace qv::clustering {

std::vector<PointI32> centre_spiral_order(size_t side) {
    const size_t count = side * side;
    std::vector<PointI32> cells;
    cells.reserve(count);
    // Side 1 is handled apart because the start cell side/2 - 1 would be -1.
    if (side == 1) {
        cells.push_back({0, 0});
        return cells;
    }
    static constexpr PointI32 kSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The walk starts just up-left of the centre and steps right, down, left and up, with run
    // lengths 1, 1, 2, 2, 3, 3 and so on. Example for side 2: (0,0), (1,0), (1,1), (0,1).
    PointI32 at{int32_t(side / 2) - 1, int32_t(side / 2) - 1};
    for (size_t run = 1, turn = 0; cells.size() < count; ++turn) {
        // The size check stops the last run as soon as every cell is listed, so the final side is
        // cut short.
        for (size_t k = 0; k < run && cells.size() < count; ++k) {
            cells.push_back(at);
            at += kSteps[turn % 4];
        }
        if (turn % 2 == 1)
            ++run;
    }
    return cells;
}

namespace {

// Cell counts of the levels, coarsest first, with the distance owed when both codes
// end before that level.
constexpr std::pair<uint64_t, uint64_t> kLevelRemainders[] = {
    {1, 54656},    {4, 54400},   {16, 53888},  {64, 51840},  {256, 43648},
    {1024, 10880}, {4096, 2688}, {16384, 640}, {65536, 128},
};

size_t log2_floor(size_t v) {
    // Example: 8 and 9 both give 3, while 0 and 1 give 0.
    return v <= 1 ? 0 : size_t(std::bit_width(v) - 1);
}

size_t value_width(size_t cell_side) {
    // Example: a cell side of 4 gives 4 bits and a cell side of 1 gives 1 bit.
    return cell_side >= 2 ? 2 * log2_floor(cell_side) : 1;
}

void append_value(Bits& bits, uint64_t value, size_t width) {
    for (size_t k = width; k-- > 0;) bits.push_back((value >> k) & 1u);
}

ShapeEncoding encode_square(size_t side,
                            const std::function<uint64_t(size_t, size_t, size_t, size_t)>& count) {
    ShapeEncoding encoding;
    encoding.size = side;
    const size_t levels = log2_floor(side) + 1;
    for (size_t t = 0; t < levels; ++t) {
        // Level t splits the side x side square into grid x grid cells of side o, so the last
        // level has one pixel per cell.
        const size_t grid = size_t(1) << t, o = side >> t;
        // Counts above half the cell area are stored as c - 1, so the maximum o*o fits the width:
        // o = 4 stores 16 as 15 in 4 bits. Single-pixel cells hold 0 or 1 and are never shifted.
        const size_t half = o == 1 ? 1 : o * o / 2;
        const size_t width = value_width(o);
        Bits level;
        for (const PointI32& cell : centre_spiral_order(grid)) {
            const size_t x = size_t(cell.x) * o, y = size_t(cell.y) * o;
            const uint64_t c = count(x, y, x + o, y + o);
            append_value(level, c > half ? c - 1 : c, width);
        }
        encoding.layers.push_back(std::move(level));
    }
    return encoding;
}

size_t square_side_for(size_t longer_side) {
    if (longer_side == 0)
        return 2;
    return std::bit_ceil(longer_side);
}

void require_ascii(std::string_view text) {
    for (size_t k = 0; k < text.size(); ++k) {
        // Any byte of 0x80 or above fails, so the later substr slicing stays on character
        // boundaries.
        if (static_cast<unsigned char>(text[k]) >= 0x80) {
            fail("byte index " + std::to_string(k) + " is not a char boundary");
        }
    }
}

// Standard unsigned byte parsing: an optional '+', then at least one digit of the base.
uint8_t parse_byte(std::string_view piece, int base) {
    // Only one leading '+' is accepted; a '-' fails as an invalid digit.
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty())
        fail("cannot parse integer from empty string");
    unsigned value = 0;
    for (const char ch : piece) {
        int digit = -1;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        if (digit < 0 || digit >= base)
            fail("invalid digit found in string");
        value = value * unsigned(base) + unsigned(digit);
        if (value > 255)
            fail("number too large to fit in target type");
    }
    return uint8_t(value);
}

void unpack(Bits& bits, uint8_t byte) {
    for (int k = 7; k >= 0; --k) bits.push_back((byte >> k) & 1u);
}

uint64_t count_level_difference(const Bits& a, const Bits& b, uint64_t cells) {
    // length_from_area(cells) - cells is where a level's first cells bits start in the flattened
    // code. Example: in a 25-bit code the 16-cell level starts at bit 9, and the 4-cell level
    // compares bits 1 to 4, the top bits of its cells.
    const size_t start = ShapeEncoding::length_from_area(cells) - cells;
    uint64_t count = 0;
    for (size_t i = start; i < start + cells; ++i) {
        // Bits past the end of a code are filled with i % 4 == 0 for a and with i % 4 == 1 for b.
        // Where both codes are missing a bit, they therefore differ exactly when i % 4 is 0 or 1.
        const bool x = i < a.size() ? bool(a[i]) : i % 4 == 0;
        const bool y = i < b.size() ? bool(b[i]) : i % 4 == 1;
        count += x != y;
    }
    return count;
}

uint64_t weighted(uint64_t cells, uint64_t count) {
    // The mismatch count is capped at cells - 1 (at least 1) and then scaled by the level's shift.
    // Example: 1024 cells with 2000 mismatches give 1023 << 6.
    return std::min(std::max<uint64_t>(cells - 1, 1), count) << ShapeEncoding::layer_shift(cells);
}

}  // namespace

ShapeEncoding ShapeEncoding::encode_binary_image_as_shape_encoding(const BinaryImage& image) {
    const size_t side = square_side_for(std::max(image.width, image.height));
    const BinaryImageSampler sampler = BinaryImageSampler::new_with_size_crop(image, side, {});
    return encode_square(side,
                         [&](size_t l, size_t t, size_t r, size_t b) { return sampler.sample(l, t, r, b); });
}

ShapeEncoding ShapeEncoding::encode_grayscale_image_as_shape_encoding_and_size(const ColorImage& image) {
    const size_t side = square_side_for(std::max(image.width, image.height));
    const GrayscaleSampler sampler = GrayscaleSampler::new_with_size(image, side);
    return encode_square(side,
                         [&](size_t l, size_t t, size_t r, size_t b) { return sampler.sample(l, t, r, b); });
}

Bits ShapeEncoding::bits() const {
    const size_t levels = layers.size();
    if (levels == 1)
        return layers[0];
    Bits out;
    out.reserve(length());
    // Only the top bit of the coarsest level is kept.
    out.push_back(layers[0][0]);
    for (size_t t = 1; t + 1 < levels; ++t) {
        const size_t width = value_width(size >> t), cells = size_t(1) << (2 * t);
        for (size_t plane = 0; plane < 2; ++plane) {
            // The order is plane-major: first the top bit of every cell, then every second bit.
            // Example: size 4 gives 1 + 2*4 + 16 = 25 bits, which matches length_from_area(16).
            for (size_t k = 0; k < cells; ++k) out.push_back(layers[t][k * width + plane]);
        }
    }
    out.insert(out.end(), layers.back().begin(), layers.back().end());
    return out;
}

size_t ShapeEncoding::length() const {
    // Takes the last level to have 4^(levels-1) cells, as encode_square produces for a
    // power-of-two side.
    return length_from_area(size_t(1) << (2 * (layers.size() - 1)));
}

size_t ShapeEncoding::length_from_area(size_t n) {
    // Recursion over quarter areas: length_from_area(16) = 16 + 4 + length_from_area(4) = 20 + 5 =
    // 25.
    if (n <= 4)
        return n + n / 4;
    return n + n / 4 + length_from_area(n / 4);
}

size_t ShapeEncoding::length_from_size(size_t side) {
    return length_from_area(side * side);
}

uint32_t ShapeEncoding::layer_shift(uint64_t cells) {
    // Coarse levels share the largest shift and finer levels get smaller ones, so their larger
    // counts weigh less; any other cell count fails.
    switch (cells) {
        case 1:
        case 4:
        case 16:
        case 64:
        case 256:
            return 8;
        case 1024:
            return 6;
        case 4096:
            return 4;
        case 16384:
            return 2;
        case 65536:
            return 0;
        default:
            fail("impossible");
    }
}

std::string ShapeEncoding::bits_to_bitstring(const Bits& bits) {
    std::string text;
    text.reserve(bits.size());
    for (const bool b : bits) text += b ? '1' : '0';
    return text;
}

std::string ShapeEncoding::bits_to_hexstring(const Bits& bits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bits.size(); i += 8) {
        unsigned byte = 0;
        // Bits go in most significant first, and a short final group is padded with zero bits.
        for (size_t k = 0; k < 8; ++k) byte = byte << 1 | unsigned(i + k < bits.size() && bits[i + k]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

ShapeEncodingString ShapeEncoding::bitstring() const {
    return ShapeEncodingString::bit(bits_to_bitstring(bits()));
}

ShapeEncodingString ShapeEncoding::hexstring() const {
    const Bits code = bits();
    std::string text = bits_to_hexstring(code);
    const size_t tail = code.size() % 8;
    // A tail of one to four bits leaves the last hex digit made entirely of padding, so that digit
    // is dropped. Example: 25 bits make 8 digits, which are trimmed to 7.
    if (tail >= 1 && tail <= 4 && text.size() > 1)
        text.pop_back();
    return ShapeEncodingString::hex(std::move(text));
}

ShapeEncodingString ShapeEncoding::hexstring_trim() const {
    const Bits code = bits();
    std::string text = bits_to_hexstring(code);
    // When the code does not fill its last byte, the last two digits are removed, keeping at least
    // one digit.
    if (code.size() % 8 != 0 && text.size() > 1)
        text.resize(std::max<size_t>(text.size() - 2, 1));
    return ShapeEncodingString::hex(std::move(text));
}

Bits ShapeEncoding::bitstring_to_bits(std::string_view text) {
    require_ascii(text);
    std::string padded(text);
    // Pads with zeros to whole bytes; the resize below cuts the padding off again, leaving one bit
    // per character.
    padded.append((8 - padded.size() % 8) % 8, '0');
    Bits bits;
    for (size_t i = 0; i < padded.size(); i += 8)
        unpack(bits, parse_byte(std::string_view(padded).substr(i, 8), 2));
    bits.resize(text.size());
    return bits;
}

Bits ShapeEncoding::hexstring_to_bits(std::string_view text) {
    require_ascii(text);
    std::string padded(text);
    // An odd digit count is completed with '0', restoring the padding digit that hexstring drops.
    if (padded.size() % 2 == 1)
        padded += '0';
    Bits bits;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < padded.size(); i += 2)
        bytes.push_back(parse_byte(std::string_view(padded).substr(i, 2), 16));
    for (const uint8_t byte : bytes) unpack(bits, byte);
    // A single byte whose low seven bits are zero decodes to its top bit alone, which is the form
    // of a one-pixel code.
    if (bytes.size() == 1 && (bytes[0] & 0x7F) == 0)
        return Bits{bool(bytes[0] >> 7)};
    // The padded byte length decides the code length. Example: 7 digits become 4 bytes or 32 bits,
    // which are cut to 25.
    bits.resize(hexstring_to_bits_length(8 * bytes.size()));
    return bits;
}

size_t ShapeEncoding::hexstring_to_bits_length(size_t byte_rounded_bits) {
    // Each result is length_from_area of a power-of-four area; for example, 112 bits map to 64 +
    // 16 + 25 = 105. Any other length fails.
    switch (byte_rounded_bits) {
        case 8:
            return 5;
        case 32:
            return 25;
        case 112:
            return 105;
        case 432:
            return 425;
        case 1712:
            return 1705;
        case 6832:
            return 6825;
        case 27312:
            return 27305;
        case 109232:
            return 109225;
        default:
            fail("not implemented: n=" + std::to_string(byte_rounded_bits));
    }
}

BinaryImage ShapeEncoding::bits_to_binary_image_with_limit(const Bits& bits, size_t limit) {
    // The last level is the largest square that fits the code: 25 bits give k = 4, side 4 and n =
    // 16.
    const size_t k = log2_floor(limit);
    const size_t side = size_t(1) << (k / 2);
    const size_t n = side * side;
    BinaryImage image = BinaryImage::new_w_h(side, side);
    if (limit < n)
        fail("index out of bounds");
    const std::vector<PointI32> cells = centre_spiral_order(side);
    for (size_t i = 0; i < n; ++i) {
        // The last n bits before limit hold that level, for example bits 9 to 24 of a 25-bit code,
        // laid out in spiral order.
        const size_t at = limit - n + i;
        if (at >= bits.size())
            fail("index out of bounds");
        image.set_pixel(size_t(cells[i].x), size_t(cells[i].y), bits[at]);
    }
    return image;
}

BinaryImage ShapeEncoding::bits_to_binary_image(const Bits& bits) {
    return bits_to_binary_image_with_limit(bits, bits.size());
}

BinaryImage ShapeEncoding::decode_from(const ShapeEncodingString& code) {
    if (code.kind == ShapeEncodingString::Kind::BitString)
        fail("explicit panic");
    return bits_to_binary_image(hexstring_to_bits(code.text));
}

std::pair<ShapeEncodingString, size_t> ShapeEncoding::encode_binary_image_as_hex_encoding(
    const BinaryImage& image) {
    const ShapeEncoding encoding = encode_binary_image_as_shape_encoding(image);
    return {encoding.hexstring(), encoding.size};
}

std::pair<ShapeEncodingString, size_t> ShapeEncoding::encode_binary_image(const BinaryImage& image) {
    return encode_binary_image_as_hex_encoding(image);
}

uint64_t ShapeEncoding::shape_encoding_diff(const ShapeEncodingString& a, const ShapeEncodingString& b) {
    // Mixing a bit string with a hex string fails instead of comparing.
    if (a.kind != b.kind)
        fail("different encoding type");
    const auto parse = [](const ShapeEncodingString& s) {
        return s.kind == ShapeEncodingString::Kind::BitString ? bitstring_to_bits(s.text)
                                                              : hexstring_to_bits(s.text);
    };
    return shape_encoding_diff_bits(parse(a), parse(b));
}

uint64_t ShapeEncoding::shape_encoding_diff_bits(const Bits& a, const Bits& b) {
    uint64_t sum = 0;
    const size_t longer = std::max(a.size(), b.size());
    for (const auto& [cells, remainder] : kLevelRemainders) {
        // Once a level would start at or past the end of the longer code, both codes lack it, and
        // that level's remainder from the table closes the sum.
        if (length_from_area(cells) - cells >= longer)
            return sum + remainder;
        sum += weighted(cells, count_level_difference(a, b, cells));
    }
    return sum;
}

uint64_t ShapeEncoding::shape_encoding_diff_layer(const Bits& a, const Bits& b, uint32_t layer) {
    // layer % 32 keeps the shift below 64; the cell count is 4 to the power of that value.
    const uint64_t cells = uint64_t(1) << (2 * (layer % 32));
    layer_shift(cells);  // levels outside the weight table stop here
    return weighted(cells, count_level_difference(a, b, cells));
}

uint64_t ShapeEncodingString::diff(const ShapeEncodingString& a, const ShapeEncodingString& b) {
    return ShapeEncoding::shape_encoding_diff(a, b);
}

}  // namespace qv::clustering
