#include "engine/export/raster_size.h"

#include <algorithm>
#include <cmath>

namespace qv::RasterSize {

PixelSize forSource(double width, double height, Floor floor) {
    const double longer = std::max(width, height);
    const double floorSide = floor == Floor::everySide ? std::min(width, height) : longer;
    const double scale = std::max(std::min(kUpscale, static_cast<double>(kMaxSide) / longer),
                                  static_cast<double>(kMinSide) / floorSide);
    // One pixel is the least a rounded side can be; the floor has raised every side it holds for.
    auto pixels = [&](double side) {
        return static_cast<std::int64_t>(std::clamp(std::round(side * scale), 1.0, static_cast<double>(kMaxSide)));
    };
    return {pixels(width), pixels(height)};
}

}  // namespace qv::RasterSize
