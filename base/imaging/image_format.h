#pragma once

#include <cstdint>
#include <span>

namespace qv::imaging_detail {

enum class ImageFormat { unknown, png, jpeg, webp, tiff, bmp };

// Recognises a container by its leading signature bytes.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

}  // namespace qv::imaging_detail
