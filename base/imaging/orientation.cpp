/*
 * Reads the orientation value from IFD0 of a TIFF-structured EXIF block and redraws an RGBA frame
 * upright for such a value. TiffReader does every multi-byte read, bounds-checked against the
 * block and in the byte order the header names. readExifOrientation only walks offsets and returns
 * nullopt at the first read that falls outside the block. applyOrientation copies each source
 * pixel once, to its mirrored or transposed place in a new buffer.
 */
#include "base/imaging/orientation.h"

#include <cstring>

namespace qv::imaging_detail {

namespace {

class TiffReader {
  public:
    TiffReader(std::span<const std::uint8_t> data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    std::optional<std::uint32_t> u16(std::size_t offset) const {
        // The first test keeps the subtraction from wrapping; an offset at or past the end, or one
        // byte short of it, yields nullopt.
        if (offset > data_.size() || data_.size() - offset < 2)
            return std::nullopt;
        const std::uint8_t* p = data_.data() + offset;
        return bigEndian_ ? (std::uint32_t{p[0]} << 8 | p[1]) : (std::uint32_t{p[1]} << 8 | p[0]);
    }

    std::optional<std::uint32_t> u32(std::size_t offset) const {
        // A 32-bit value is two 16-bit halves. In little-endian data the high half sits at offset
        // + 2, so bytes 78 56 34 12 give 0x1234 and 0x5678, which combine to 0x12345678.
        const auto hi = u16(offset + (bigEndian_ ? 0 : 2));
        const auto lo = u16(offset + (bigEndian_ ? 2 : 0));
        if (!hi || !lo)
            return std::nullopt;
        return *hi << 16 | *lo;
    }

  private:
    std::span<const std::uint8_t> data_;
    bool bigEndian_;
};

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kTypeShort = 3;
constexpr std::uint32_t kTypeLong = 4;

}  // namespace

std::optional<std::uint32_t> readExifOrientation(std::span<const std::uint8_t> exif) {
    // The six-byte prefix is dropped when present, so every TIFF offset below counts from the
    // byte-order mark.
    if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
        exif = exif.subspan(6);
    if (exif.size() < 8)
        return std::nullopt;
    bool bigEndian;
    if (std::memcmp(exif.data(), "MM\0*", 4) == 0) {
        bigEndian = true;
    } else if (std::memcmp(exif.data(), "II*\0", 4) == 0) {
        bigEndian = false;
    } else {
        return std::nullopt;
    }
    const TiffReader reader(exif, bigEndian);
    // Bytes 4 to 7 of the TIFF header give the offset of IFD0, measured from the start of that
    // header.
    const auto ifd = reader.u32(4);
    if (!ifd)
        return std::nullopt;
    const auto count = reader.u16(*ifd);
    if (!count)
        return std::nullopt;
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Each 12-byte entry follows the 2-byte entry count and holds tag, type, value count and
        // four value bytes; with IFD0 at 8, entry 1 starts at 8 + 2 + 12 = 22.
        const std::size_t entry = std::size_t{*ifd} + 2 + std::size_t{i} * 12;
        const auto tag = reader.u16(entry);
        if (!tag)
            return std::nullopt;
        if (*tag != kOrientationTag)
            continue;
        const auto type = reader.u16(entry + 2);
        const auto valueCount = reader.u32(entry + 4);
        if (!type || !valueCount || *valueCount < 1)
            return std::nullopt;
        // A SHORT or LONG value fits in the four value bytes, so it is read in place rather than
        // through an offset.
        if (*type == kTypeShort)
            return reader.u16(entry + 8);
        if (*type == kTypeLong)
            return reader.u32(entry + 8);
        return std::nullopt;
    }
    return std::nullopt;
}

RGBAImage applyOrientation(RGBAImage frame, std::uint32_t orientation) {
    if (orientation < 2 || orientation > 8)
        return frame;
    const std::int64_t w = frame.width;
    const std::int64_t h = frame.height;
    // Values 5 to 8 transpose, so each output row holds one source column.
    const bool swapsAxes = orientation >= 5;
    RGBAImage out;
    out.width = swapsAxes ? h : w;
    out.height = swapsAxes ? w : h;
    out.pixels.resize(frame.pixels.size());
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            std::int64_t ox = x;
            std::int64_t oy = y;
            switch (orientation) {
                case 2:
                    ox = w - 1 - x;
                    break;
                case 3:
                    ox = w - 1 - x;
                    oy = h - 1 - y;
                    break;
                case 4:
                    oy = h - 1 - y;
                    break;
                case 5:
                    ox = y;
                    oy = x;
                    break;
                case 6:
                    ox = h - 1 - y;
                    oy = x;
                    break;
                case 7:
                    ox = h - 1 - y;
                    oy = w - 1 - x;
                    break;
                case 8:
                    ox = y;
                    oy = w - 1 - x;
                    break;
            }
            // Source pixel (x, y) lands at (ox, oy), indexed with the output's own width; for 6 on
            // a 4x2 frame, (0, 0) goes to (1, 0) of the 2x4 result.
            std::memcpy(out.pixels.data() + (oy * out.width + ox) * 4, frame.pixels.data() + (y * w + x) * 4,
                        4);
        }
    }
    return out;
}

}  // namespace qv::imaging_detail
