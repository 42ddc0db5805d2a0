#pragma once

// The one door from the rest of the system into the vectorizer library. Every operation
// copies the library's results into owned values and releases the library's memory at once;
// failures are thrown as FerroxVecError.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/vec_bridge/ferrox_vec_error.h"
#include "core/vec_bridge/normalized_rect.h"
#include "core/vec_bridge/rendered_rgba.h"

namespace qv::FerroxVecBridge {

// The library's version text, or "unknown" when it gives none.
std::string version();

// Traces straight RGBA bytes (rows top to bottom, 4 bytes a pixel) into SVG text. A negative
// pathPrecision leaves the path precision unset (numbers with 2 decimals).
std::string traceFacetor(std::span<const uint8_t> rgba, int64_t width, int64_t height, int64_t filterSpeckle,
                         int64_t colorPrecision, int64_t layerDifference, int64_t pathPrecision);

// Renders SVG text to pixels. A width or height of 0 takes that side from the document; an
// absent background leaves the canvas transparent.
RenderedRGBA renderSVGRGBA(const std::string& svg, int64_t width, int64_t height,
                           const std::optional<std::string>& backgroundHex, bool crispEdges);

}  // namespace qv::FerroxVecBridge
