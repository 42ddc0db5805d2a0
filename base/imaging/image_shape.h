#pragma once

#include <cstdint>

#include "base/imaging/rgba_image.h"

namespace qv::imaging_detail {

// Whether the buffer really holds width x height pixels (both at least 1).
inline bool hasConsistentShape(const RGBAImage& image) {
    return image.width >= 1 && image.height >= 1 && image.width <= INT64_MAX / 4 / image.height &&
           static_cast<std::uint64_t>(image.width * image.height * 4) == image.pixels.size();
}

}  // namespace qv::imaging_detail
