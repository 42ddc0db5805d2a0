#pragma once
// Our PDF writer: one page showing one raster image. Colour goes in as a Flate-compressed
// DeviceRGB image and alpha as its soft mask, so readers composite it over their own page
// colour. No document information, no dates and no file identifier: equal input, equal bytes.

#include <cstdint>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv::PDFImagePage {

// A pageWidth × pageHeight point page (positive, finite) with the straight-alpha image
// stretched over all of it. Throws ImageCodecError::encodingFailed when compression fails.
std::vector<std::uint8_t> write(const RGBAImage& image, double pageWidth, double pageHeight);

}  // namespace qv::PDFImagePage
