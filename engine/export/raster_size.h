#pragma once
// The one rule for the pixel size a drawing is rasterised at for a picture output (the PNG output
// and the raster PDF page): twice the source, sharp on high-density screens and at 144 dpi in
// print; one factor for both sides, so the picture keeps the source's proportions; the longer
// side at most kMaxSide (64 MiB of RGBA); and the factor raised until the floor side reaches
// kMinSide, so no picture is a speck.

#include <cstdint>

namespace qv::RasterSize {

inline constexpr double kUpscale = 2;
inline constexpr std::int64_t kMaxSide = 4096;
inline constexpr std::int64_t kMinSide = 64;

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Which side the kMinSide floor holds for. A PNG is a picture of its own and no side of it may be
// a sliver; a PDF page's image is stretched over a page of the source's size, so only its longer
// side is held up and the page keeps the proportions of a source thinner than 1:64.
enum class Floor { everySide, longerSide };

// For a source of width × height (positive) in pixels or points. Only a source thinner than 1:64
// under Floor::everySide has its long side held at kMaxSide while the short one is raised.
PixelSize forSource(double width, double height, Floor floor);

}  // namespace qv::RasterSize
