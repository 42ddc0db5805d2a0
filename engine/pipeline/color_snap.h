#pragma once
// Colour snapping: each shape's flat fill (or stroke) takes the median colour of the
// source pixels it really covers, when the two are close but not equal. Coverage
// comes from one render of an identifier mask, one unique colour per shape.

#include <cstdint>
#include <string>

#include "base/imaging/rgba_image.h"

namespace qv::Postprocess {

struct SnapResult {
    std::string svg;
    std::int64_t snapped = 0;  // attributes rewritten
};

// Returns the input text itself (or its view-box-normalised form, for documents with
// "<use" or "transform=") when nothing is rewritten. Throws SVGRepairError when the
// text does not parse; render, normalisation and resampling errors pass through.
SnapResult snapBrandColors(const std::string& svg, const RGBAImage& origRGBA, std::int64_t renderSize = 512,
                           std::int64_t minPixels = 25, double minDelta = 1.0, double maxDelta = 45.0);

}  // namespace qv::Postprocess
