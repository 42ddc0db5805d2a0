#pragma once

#include <cstdint>
#include <vector>

#include "base/imaging/image_codec.h"

namespace qv::imaging_detail {

// Writers behind the raster encoders. They throw ImageCodecError with the
// "Failed to initialize <type> destination" / "Failed to finalize <type> encoding" messages.
std::vector<std::uint8_t> writePNG(PremultipliedImage image, ImageCodec::PNGCompression compression);
std::vector<std::uint8_t> writeJPEG(const PremultipliedImage& opaqueImage, double quality);

inline constexpr const char* kPNGType = "image/png";
inline constexpr const char* kJPEGType = "image/jpeg";

}  // namespace qv::imaging_detail
