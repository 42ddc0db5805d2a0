#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/imaging/rgba_image.h"

namespace qv::imaging_detail {

// Reads the orientation tag (0x0112) of IFD0 from an EXIF block, with or without the
// "Exif\0\0" prefix that JPEG APP1 segments carry. Absent or malformed: nullopt.
std::optional<std::uint32_t> readExifOrientation(std::span<const std::uint8_t> exif);

// Turns a frame as stored into the upright picture for an orientation value;
// 5 to 8 swap width and height, 1 and anything outside 2..8 leave the frame as it is.
RGBAImage applyOrientation(RGBAImage frame, std::uint32_t orientation);

}  // namespace qv::imaging_detail
