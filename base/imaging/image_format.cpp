/*
 * Identifies an image container from its first bytes. The signatures are tested in a fixed order,
 * the first match wins, and unknown is returned when none matches.
 */
#include "base/imaging/image_format.h"

#include <cstring>

namespace qv::imaging_detail {

namespace {
bool startsWith(std::span<const std::uint8_t> bytes, std::size_t offset, const char* signature,
                std::size_t length) {
    // The size check runs first, so memcmp never reads past a short buffer. The explicit length
    // lets signatures contain NUL bytes.
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, signature, length) == 0;
}
}  // namespace

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8))
        return ImageFormat::png;
    if (startsWith(bytes, 0, "\xff\xd8\xff", 3))
        return ImageFormat::jpeg;
    // WebP needs both the RIFF tag at offset 0 and the WEBP tag at offset 8.
    if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4))
        return ImageFormat::webp;
    if (startsWith(bytes, 0, "II*\0", 4) || startsWith(bytes, 0, "MM\0*", 4) ||
        startsWith(bytes, 0, "II+\0", 4) || startsWith(bytes, 0, "MM\0+", 4))
        return ImageFormat::tiff;
    if (startsWith(bytes, 0, "BM", 2))
        return ImageFormat::bmp;
    return ImageFormat::unknown;
}

}  // namespace qv::imaging_detail
