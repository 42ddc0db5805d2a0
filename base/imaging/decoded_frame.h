#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv::imaging_detail {

// Why a recognised container gave no usable first frame; the loader turns it into a message.
struct DecodeFailure {
    enum class Reason { undecodableFrame, emptyDimensions, tooLarge };
    Reason reason = Reason::undecodableFrame;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The first frame as the container stores it: straight 8-bit RGBA in the file's own
// colour space (described by iccProfile when there is one), not yet turned upright.
struct DecodedFrame {
    RGBAImage image;
    std::optional<std::uint32_t> orientation;
    std::vector<std::uint8_t> iccProfile;
};

using ByteSpan = std::span<const std::uint8_t>;

// Throws DecodeFailure unless 1 <= width, height and width * height fits the pixel cap.
void checkFrameSize(std::int64_t width, std::int64_t height);
// After checkFrameSize, an image of that size whose pixels are still empty but have room
// reserved for the whole frame. Reserved memory is not touched until rows are appended,
// so a file that ends long before its claimed size costs only what it really held.
RGBAImage reserveFrame(std::int64_t width, std::int64_t height);
// Appends `rows` zero-filled rows and returns where the first of them starts.
std::uint8_t* appendRows(RGBAImage& image, std::int64_t rows);

DecodedFrame decodePNG(ByteSpan bytes);
DecodedFrame decodeJPEG(ByteSpan bytes);
DecodedFrame decodeWebP(ByteSpan bytes);
DecodedFrame decodeTIFF(ByteSpan bytes);
DecodedFrame decodeBMP(ByteSpan bytes);

}  // namespace qv::imaging_detail
