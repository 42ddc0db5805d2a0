/*
 * Turns an image into black layers. threshold() marks dark pixels either against a fixed grey
 * level or against the local mean taken from a summed-area table. segment() then keeps each
 * connected dark cluster with at least min_area pixels as an opaque black layer at its rectangle's
 * offset. segment_with only wraps segment.
 */
#include "tracer/frontend/binary.h"

#include <algorithm>

#include "clustering/clusters.h"
#include "clustering/image/sat.h"
#include "tracer/error.h"

namespace qv::tracer {

namespace {

// Takes the floored mean of R, G and B and ignores alpha, so (1, 1, 2) gives 1.
uint32_t grey(const std::vector<uint8_t>& px, size_t i) {
    return (uint32_t(px[i]) + px[i + 1] + px[i + 2]) / 3;
}

}  // namespace

BinaryImage BinaryFrontend::threshold(const ColorImage& image) const {
    const size_t w = image.width, h = image.height;
    BinaryImage dark = BinaryImage::new_w_h(w, h);
    if (const auto* fixed = std::get_if<Fixed>(&mode_)) {
        // Pixels are 4 bytes each, so pixel i starts at byte i * 4.
        for (size_t i = 0; i < w * h; ++i)
            if (grey(image.pixels, i * 4) < fixed->threshold)
                dark.set_pixel_index(i, true);
        return dark;
    }
    const Adaptive& adaptive = std::get<Adaptive>(mode_);
    const auto sat = clustering::SummedAreaTable::from_color_image(image);
    const int64_t window =
        adaptive.window != 0 ? adaptive.window : std::max<int64_t>(int64_t(std::min(w, h)) / 8, 1);
    const int64_t half = window / 2;
    // The percent is clamped to 0..100, so the default 15 gives a factor of 0.85.
    const double factor = 1.0 - std::clamp(adaptive.percent, 0.0, 100.0) / 100.0;
    for (int64_t y = 0; y < int64_t(h); ++y) {
        // Windows are clipped at the image edges, so border pixels average over fewer cells. cols
        // and rows hold the clipped size.
        const int64_t y0 = std::max<int64_t>(y - half, 0), y1 = std::min<int64_t>(y + half, int64_t(h) - 1);
        for (int64_t x = 0; x < int64_t(w); ++x) {
            const int64_t x0 = std::max<int64_t>(x - half, 0),
                          x1 = std::min<int64_t>(x + half, int64_t(w) - 1);
            const int64_t cols = x1 - x0 + 1, rows = y1 - y0 + 1;
            const uint32_t sum =
                sat.get_region_sum_x_y_w_h(int32_t(x0), int32_t(y0), int32_t(cols), int32_t(rows));
            const size_t i = size_t(y) * w + size_t(x);
            // Compares grey times the window area against the scaled window sum, which avoids a
            // division by the area.
            if (double(cols) * double(rows) * double(grey(image.pixels, i * 4)) <= factor * double(sum))
                dark.set_pixel_index(i, true);
        }
    }
    return dark;
}

Segmentation BinaryFrontend::segment(const ColorImage& image) const {
    if (image.width == 0 || image.height == 0)
        throw Error::empty_image();
    Segmentation seg;
    seg.width = static_cast<uint32_t>(image.width);
    seg.height = static_cast<uint32_t>(image.height);
    for (const auto& cluster : threshold(image).to_clusters(clusters_flag_).clusters) {
        // Clusters smaller than min_area are dropped rather than merged into another layer.
        if (cluster.points.size() < min_area_)
            continue;
        seg.layers.push_back(Layer{RegionMask{cluster.to_binary_image(), cluster.rect.left, cluster.rect.top},
                                   Color{0, 0, 0, 255}});
    }
    return seg;
}

Segmentation BinaryFrontend::segment_with(const ColorImage& image, const Ctx& ctx) const {
    Segmentation seg = segment(image);
    ctx.check();
    ctx.report(0, 1.0f);
    return seg;
}

}  // namespace qv::tracer
