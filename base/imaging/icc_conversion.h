#pragma once

#include <cstdint>
#include <span>

#include "base/imaging/rgba_image.h"

namespace qv::imaging_detail {

// Converts the colour channels of straight RGBA pixels from an embedded RGB or grey
// profile to sRGB; alpha is kept. A profile that can't be read, or that describes
// another colour space, leaves the pixels as they are (they are taken as sRGB).
void convertToSRGB(RGBAImage& image, std::span<const std::uint8_t> iccProfile);

// Converts CMYK samples (4 bytes each, stored inverted when `inverted`) to opaque sRGB
// RGBA, through the embedded CMYK profile when one is given, else by the plain formula.
void convertCMYKToSRGB(const std::uint8_t* cmyk, bool inverted, std::span<const std::uint8_t> iccProfile,
                       std::uint8_t* rgbaOut, std::int64_t pixelCount);

}  // namespace qv::imaging_detail
