/*
 * Checks and allocates the buffer for a decoded first frame, rejecting sizes below one or beyond
 * the codec's pixel cap with a DecodeFailure that carries both dimensions.
 */
#include "core/imaging/decoded_frame.h"

#include "core/imaging/image_codec.h"

namespace qv {

void imaging_detail::checkFrameSize(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) throw DecodeFailure{DecodeFailure::Reason::emptyDimensions, width, height};
  // The product is only formed once both sides are within the cap.
  if (width > ImageCodec::kMaxDecodedPixels || height > ImageCodec::kMaxDecodedPixels ||
      width * height > ImageCodec::kMaxDecodedPixels)
    throw DecodeFailure{DecodeFailure::Reason::tooLarge, width, height};
}

RGBAImage imaging_detail::allocateFrame(std::int64_t width, std::int64_t height) {
  checkFrameSize(width, height);
  RGBAImage image;
  image.pixels.resize(static_cast<std::size_t>(width * height * 4));
  image.width = width;
  image.height = height;
  return image;
}

}  // namespace qv
