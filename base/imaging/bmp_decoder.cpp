/*
 * Decodes a BMP file into straight RGBA. readHeader parses the 14-byte file header and then either
 * the 12-byte core header or an info header of 40 bytes or more, collecting the size, row order,
 * bit depth, compression, channel masks and the positions of the palette and the pixels. decodeBMP
 * accepts only run-length 8- or 4-bit data, bitfield 16- or 32-bit data, or plain uncompressed
 * depths. It checks that the data can fill the frame before allocating it, by a dry run of the
 * run-length stream or a length check for fixed-size rows, and then decodes into zero-filled rows.
 * Any short read or unsupported layout throws DecodeFailure.
 */
#include <bit>

#include "base/imaging/decoded_frame.h"

namespace qv::imaging_detail {

namespace {

// These are the values of the info header's compression field. Alpha bitfields (6) adds a fourth,
// alpha mask to bitfields (3).
constexpr std::uint32_t kRGB = 0;
constexpr std::uint32_t kRLE8 = 1;
constexpr std::uint32_t kRLE4 = 2;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

// Reads little-endian values with bounds checks. A read that would pass the end throws
// DecodeFailure.
class LittleEndian {
  public:
    explicit LittleEndian(ByteSpan bytes) : bytes_(bytes) {}
    bool has(std::size_t offset, std::size_t length) const {
        // The length is compared against the remaining size, not against offset + length, so a
        // huge offset cannot overflow the test.
        return offset <= bytes_.size() && bytes_.size() - offset >= length;
    }
    std::uint32_t u16(std::size_t offset) const {
        if (!has(offset, 2))
            throw DecodeFailure{};
        return std::uint32_t{bytes_[offset]} | std::uint32_t{bytes_[offset + 1]} << 8;
    }
    std::uint32_t u32(std::size_t offset) const { return u16(offset) | u16(offset + 2) << 16; }
    // The value is reinterpreted as two's complement, so a height stored with its top bit set
    // reads as negative.
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }

  private:
    ByteSpan bytes_;
};

// One colour channel held under a bit mask, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    // For example, mask 0x03e0 gives shift 5 and maximum 31.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        maximum = mask >> shift;
    }
    bool present() const { return mask != 0; }
    // Scales the field to 0–255 with rounding. Under mask 0x03e0, a field of 31 gives (7905 + 15)
    // / 31 = 255 and a field of 16 gives (4080 + 15) / 31 = 132.
    std::uint8_t extract(std::uint32_t value) const {
        if (maximum == 0)
            return 0;
        const std::uint64_t v = (value & mask) >> shift;
        return static_cast<std::uint8_t>((v * 255 + maximum / 2) / maximum);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRGB;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    // Zero means the palette position is not yet known; readHeader then sets it to just after the
    // header.
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t paletteCount = 0;
    std::size_t pixelOffset = 0;
};

Header readHeader(const LittleEndian& in) {
    Header h;
    // Bytes 10–13 of the file header give the offset of the pixel data.
    h.pixelOffset = in.u32(10);
    const std::uint32_t headerSize = in.u32(kFileHeaderSize);
    const std::size_t dib = kFileHeaderSize;
    // A core header has unsigned 16-bit sizes, no compression field and palette entries of 3 bytes
    // instead of 4.
    if (headerSize == kCoreHeaderSize) {
        h.width = in.u16(dib + 4);
        h.height = in.u16(dib + 6);
        h.bitsPerPixel = in.u16(dib + 10);
        h.paletteEntrySize = 3;
    } else if (headerSize >= kInfoHeaderSize) {
        h.width = in.i32(dib + 4);
        const std::int64_t height = in.i32(dib + 8);
        h.topDown = height < 0;
        // The height is held in 64 bits, so negating the smallest 32-bit value cannot overflow.
        h.height = height < 0 ? -height : height;
        h.bitsPerPixel = in.u16(dib + 14);
        h.compression = in.u32(dib + 16);
        h.paletteCount = in.u32(dib + 32);
        if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
            // Masks sit inside the larger headers, or right after the plain 40-byte one.
            const int maskCount = h.compression == kAlphaBitfields || headerSize >= 56 ? 4 : 3;
            for (int i = 0; i < maskCount; ++i) h.masks[i] = in.u32(dib + kInfoHeaderSize + 4 * i);
            // Only the plain 40-byte header has the masks stored after it, so only there does the
            // palette start past them. In larger headers the masks lie inside the header.
            if (headerSize == kInfoHeaderSize)
                h.paletteOffset = dib + kInfoHeaderSize + 4 * maskCount;
        }
    } else {
        throw DecodeFailure{};
    }
    if (h.paletteOffset == 0)
        h.paletteOffset = dib + headerSize;
    // A negative width is refused here, and checkFrameSize refuses a zero width or height.
    if (h.width < 0)
        throw DecodeFailure{};
    checkFrameSize(h.width, h.height);
    return h;
}

std::vector<std::uint32_t> readPalette(ByteSpan bytes, const Header& h) {
    // Depths above 8 use masks or direct colour and have no palette.
    if (h.bitsPerPixel > 8)
        return {};
    const std::uint32_t full = 1u << h.bitsPerPixel;
    // A count of 0, or one larger than 2^bits, means a full palette. Entries that are not stored
    // stay opaque black.
    const std::uint32_t count = h.paletteCount == 0 || h.paletteCount > full ? full : h.paletteCount;
    std::vector<std::uint32_t> palette(full, 0xff000000u);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = h.paletteOffset + i * h.paletteEntrySize;
        // Every entry must lie inside the file and before the pixel data. Blue, green and red are
        // stored in that order and are packed with red in the low byte, which is the order
        // writePaletteIndex reads them back.
        if (at + 3 > bytes.size() || at + 3 > h.pixelOffset)
            throw DecodeFailure{};
        palette[i] = 0xff000000u | std::uint32_t{bytes[at + 2]} | std::uint32_t{bytes[at + 1]} << 8 |
                     std::uint32_t{bytes[at]} << 16;
    }
    return palette;
}

std::uint8_t* rowStart(RGBAImage& image, const Header& h, std::int64_t storedRow) {
    // In bottom-up files stored row 0 is the last image row; with height 10 it lands at y = 9.
    const std::int64_t y = h.topDown ? storedRow : h.height - 1 - storedRow;
    return image.pixels.data() + y * image.width * 4;
}

void writePaletteIndex(std::uint8_t* out, const std::vector<std::uint32_t>& palette, std::uint32_t index) {
    const std::uint32_t c = palette[index];
    out[0] = static_cast<std::uint8_t>(c);
    out[1] = static_cast<std::uint8_t>(c >> 8);
    out[2] = static_cast<std::uint8_t>(c >> 16);
    out[3] = 255;
}

std::uint64_t rowStride(const Header& h) {
    // Rows are padded to a multiple of 4 bytes. For example, 24 bits at width 3 gives (72 + 31) /
    // 32 * 4 = 12 bytes, and 1 bit at width 5 gives 4 bytes.
    return (std::uint64_t{h.bitsPerPixel} * static_cast<std::uint64_t>(h.width) + 31) / 32 * 4;
}

// Uncompressed rows have a fixed size, so a file too short for them is refused before allocating.
void checkUncompressedLength(ByteSpan bytes, const Header& h) {
    // The remaining length is divided by the stride rather than the stride being multiplied by the
    // height, so the test cannot overflow. The stride is nonzero because the width and bit depth
    // accepted here are both at least 1.
    if (h.pixelOffset > bytes.size() ||
        (bytes.size() - h.pixelOffset) / rowStride(h) < static_cast<std::uint64_t>(h.height))
        throw DecodeFailure{};
}

void decodeUncompressed(ByteSpan bytes, const Header& h, RGBAImage& image) {
    const std::uint64_t stride = rowStride(h);
    const auto palette = readPalette(bytes, h);
    std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    const bool hasMasks = h.compression == kBitfields || h.compression == kAlphaBitfields;
    // Without bitfield compression, 16-bit pixels use 5-5-5 and 32-bit pixels use 8-8-8. The alpha
    // mask stays 0, so alpha comes out as 255.
    if (!hasMasks && h.bitsPerPixel == 16) {
        masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
    } else if (!hasMasks && h.bitsPerPixel == 32) {
        masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
    }
    const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
    for (std::int64_t row = 0; row < h.height; ++row) {
        const std::uint8_t* src = bytes.data() + h.pixelOffset + row * stride;
        std::uint8_t* out = rowStart(image, h, row);
        for (std::int64_t x = 0; x < h.width; ++x, out += 4) {
            switch (h.bitsPerPixel) {
                case 1:
                case 2:
                case 4:
                case 8: {
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1
                    // with shift 4 and x = 3 reads byte 1 with shift 0.
                    const std::uint64_t bit = static_cast<std::uint64_t>(x) * h.bitsPerPixel;
                    const unsigned shift = 8 - h.bitsPerPixel - bit % 8;
                    // Masking to the bit depth keeps the index below the palette's 2^bits entries.
                    writePaletteIndex(out, palette, (src[bit / 8] >> shift) & ((1u << h.bitsPerPixel) - 1));
                    break;
                }
                case 24:
                    // Stored order is blue, green, red and is swapped to RGB.
                    out[0] = src[x * 3 + 2], out[1] = src[x * 3 + 1], out[2] = src[x * 3], out[3] = 255;
                    break;
                case 16:
                case 32: {
                    const std::size_t size = h.bitsPerPixel / 8;
                    std::uint32_t v = 0;
                    // Builds the 2- or 4-byte pixel little-endian before applying the masks.
                    for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t{src[x * size + i]} << (8 * i);
                    out[0] = r.extract(v), out[1] = g.extract(v), out[2] = b.extract(v);
                    out[3] = a.present() ? a.extract(v) : 255;
                    break;
                }
            }
        }
    }
}

// Run-length coded palette images; pixels the stream skips stay transparent. Without an
// image the stream is only checked, so that a stream cut short fails before the frame,
// which a few bytes can claim to be huge, is allocated.
void decodeRunLength(ByteSpan bytes, const Header& h, RGBAImage* image) {
    // In RLE4 each byte holds two indices, the high nibble first.
    const bool nibbles = h.compression == kRLE4;
    const auto palette = readPalette(bytes, h);
    std::size_t at = h.pixelOffset;
    std::int64_t x = 0;
    std::int64_t row = 0;
    // Pixels past the width or below the last row are dropped, but x still advances. With no
    // image, put only advances x.
    auto put = [&](std::uint32_t index) {
        if (image && x < h.width && row < h.height)
            writePaletteIndex(rowStart(*image, h, row) + x * 4, palette, index);
        ++x;
    };
    auto next = [&]() -> std::uint32_t {
        if (at >= bytes.size())
            throw DecodeFailure{};
        return bytes[at++];
    };
    while (true) {
        // Each record is a byte pair. A nonzero count repeats value. A zero count is an escape: 0
        // ends the line, 1 ends the bitmap, 2 is a move right and down, and any other value is a
        // literal run of that many pixels.
        const std::uint32_t count = next();
        const std::uint32_t value = next();
        if (count > 0) {
            for (std::uint32_t i = 0; i < count; ++i)
                put(nibbles ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += next();
            row += next();
        } else {
            // Literal runs are padded to an even byte count. For example, RLE4 with 5 pixels uses
            // 3 bytes plus 1 padding byte, and RLE8 with 4 pixels needs no padding.
            const std::uint32_t literalBytes = nibbles ? (value + 1) / 2 : value;
            for (std::uint32_t i = 0; i < value; ++i) {
                // Literal bytes are read by offset rather than through next(), so they need their
                // own bounds check.
                const std::size_t byte = at + (nibbles ? i / 2 : i);
                if (byte >= bytes.size())
                    throw DecodeFailure{};
                put(nibbles ? (i % 2 == 0 ? bytes[byte] >> 4 : bytes[byte] & 15) : bytes[byte]);
            }
            at += literalBytes + literalBytes % 2;
        }
        // Reaching the last row ends the stream even without an end-of-bitmap record.
        if (row >= h.height)
            return;
    }
}

}  // namespace

DecodedFrame decodeBMP(ByteSpan bytes) {
    const LittleEndian in(bytes);
    const Header h = readHeader(in);
    const bool runLength =
        (h.compression == kRLE8 && h.bitsPerPixel == 8) || (h.compression == kRLE4 && h.bitsPerPixel == 4);
    const bool masked = (h.compression == kBitfields || h.compression == kAlphaBitfields) &&
                        (h.bitsPerPixel == 16 || h.bitsPerPixel == 32);
    const bool plain =
        h.compression == kRGB &&
        (h.bitsPerPixel == 1 || h.bitsPerPixel == 2 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8 ||
         h.bitsPerPixel == 16 || h.bitsPerPixel == 24 || h.bitsPerPixel == 32);
    if (!runLength && !masked && !plain)
        throw DecodeFailure{};

    if (runLength) {
        // The dry run walks the whole stream with no image and throws if the stream is cut short,
        // before a frame its header may claim to be huge is allocated.
        decodeRunLength(bytes, h, nullptr);
    } else {
        checkUncompressedLength(bytes, h);
    }
    DecodedFrame frame;
    frame.image = reserveFrame(h.width, h.height);
    // All rows are appended at once as zeros, so pixels a run-length stream skips stay transparent
    // black.
    appendRows(frame.image, frame.image.height);
    if (runLength) {
        decodeRunLength(bytes, h, &frame.image);
    } else {
        decodeUncompressed(bytes, h, frame.image);
    }
    return frame;
}

}  // namespace qv::imaging_detail
