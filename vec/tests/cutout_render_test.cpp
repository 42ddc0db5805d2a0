// In the Cutout layout neighbouring regions share their fitted boundaries, so a render without
// anti-aliasing covers every pixel of an opaque image: nothing behind the drawing shows through
// along a shared edge.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "clustering/image/format.h"
#include "tracer/config.h"
#include "vec/svgdoc/pixmap_render.h"

namespace {

using qv::clustering::Color;
using qv::clustering::ColorImage;

// Opaque flat regions with curved and straight shared edges: a ring around a disc, a band
// crossing both, on a warm ground.
ColorImage drawnRegions(std::size_t size) {
    ColorImage image = ColorImage::new_w_h(size, size);
    const double c = size / 2.0;
    for (std::size_t y = 0; y < size; ++y) {
        for (std::size_t x = 0; x < size; ++x) {
            const double r = std::hypot(x + 0.5 - c, y + 0.5 - c);
            Color colour{235, 200, 120, 255};
            if (r < size * 0.18) colour = {200, 40, 50, 255};
            else if (r < size * 0.34) colour = {40, 90, 190, 255};
            if (std::abs(static_cast<double>(x) - static_cast<double>(y)) < size * 0.06) colour = {30, 150, 70, 255};
            image.set_pixel(x, y, colour);
        }
    }
    return image;
}

TEST(CutoutRender, SharedBoundariesLeaveNoGapsBetweenNeighbours) {
    constexpr std::size_t kSize = 96;
    qv::tracer::Config config;
    config.hierarchical = qv::tracer::Hierarchical::Cutout;
    config.filter_speckle = 0;
    const std::string svg = qv::tracer::Config::build(config).to_svg(drawnRegions(kSize));

    const auto crisp = qv::svgdoc::renderSvgToPixmap(svg, kSize, kSize, std::nullopt, true);
    std::size_t uncovered = 0;
    for (std::size_t i = 3; i < crisp.rgba.size(); i += 4)
        if (crisp.rgba[i] != 255) ++uncovered;
    EXPECT_EQ(uncovered, 0u) << "pixels the traced regions leave uncovered";
}

}  // namespace
