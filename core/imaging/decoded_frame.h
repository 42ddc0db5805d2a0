#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/imaging/rgba_image.h"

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
// A zero-filled RGBA image after checkFrameSize.
RGBAImage allocateFrame(std::int64_t width, std::int64_t height);

DecodedFrame decodePNG(ByteSpan bytes);
DecodedFrame decodeJPEG(ByteSpan bytes);
DecodedFrame decodeWebP(ByteSpan bytes);
DecodedFrame decodeTIFF(ByteSpan bytes);
DecodedFrame decodeBMP(ByteSpan bytes);

}  // namespace qv::imaging_detail
