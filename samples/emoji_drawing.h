#pragma once

#include <cstdint>

#include "base/imaging/rgba_image.h"

namespace qv::samples {

// A smiling face in flat colours with anti-aliased edges on a transparent square.
RGBAImage drawSmilingFace(std::int64_t size);

}  // namespace qv::samples
