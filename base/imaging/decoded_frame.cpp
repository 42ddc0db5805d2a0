/*
 * Holds the frame-size check and pixel-buffer growth shared by the image decoders. checkFrameSize
 * bounds the claimed dimensions, reserveFrame checks them and reserves capacity, and appendRows
 * grows the buffer with zeroed rows.
 */
#include "base/imaging/decoded_frame.h"

#include "base/imaging/image_codec.h"

namespace qv {

void imaging_detail::checkFrameSize(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1)
        throw DecodeFailure{DecodeFailure::Reason::emptyDimensions, width, height};
    // Because the tests short-circuit, the product is only formed after each side is known to be
    // within the cap.
    if (width > ImageCodec::kMaxDecodedPixels || height > ImageCodec::kMaxDecodedPixels ||
        width * height > ImageCodec::kMaxDecodedPixels)
        throw DecodeFailure{DecodeFailure::Reason::tooLarge, width, height};
}

RGBAImage imaging_detail::reserveFrame(std::int64_t width, std::int64_t height) {
    checkFrameSize(width, height);
    RGBAImage image;
    image.pixels.reserve(static_cast<std::size_t>(width * height * 4));
    image.width = width;
    image.height = height;
    return image;
}

std::uint8_t* imaging_detail::appendRows(RGBAImage& image, std::int64_t rows) {
    const std::size_t start = image.pixels.size();
    // resize value-initialises the new bytes, so the appended rows are all zero.
    image.pixels.resize(start + static_cast<std::size_t>(rows * image.width * 4));
    return image.pixels.data() + start;
}

}  // namespace qv
