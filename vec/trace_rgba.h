#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv::vec {

// From this many pixels on, the byte length width × height × 4 no longer fits in 64 bits.
inline constexpr uint64_t kTracePixelCountLimit = uint64_t{1} << 62;

// Traces straight RGBA pixels (4 bytes a pixel, rows top to bottom) into SVG text whose root
// carries a view box of the pixel size. The four tuning values are clamped into the engine's
// ranges; bad dimensions and engine errors fail with FfiFailure.
std::string trace_rgba_to_svg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                              int32_t filter_speckle, int32_t color_precision, int32_t layer_difference,
                              int32_t path_precision);

}  // namespace qv::vec
