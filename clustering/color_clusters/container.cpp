/*
 * Turns a clustering result back into pixels: to_color_image repaints the kept layers, get_pixel
 * reads the input colours, and take_image hands the pixel buffer back while emptying everything
 * else.
 */
#include "clustering/color_clusters/container.h"

#include <utility>

#include "clustering/failure.h"

namespace qv::clustering::color_clusters {

ColorImage ClustersView::to_color_image() const {
    ColorImage image = ColorImage::new_w_h(width, height);
    // Reverse order: the layers decided first are drawn last, on top of later layers that contain
    // them. A view without a table counts as zero clusters and fails on the first index.
    for (auto it = output.rbegin(); it != output.rend(); ++it) {
        const size_t count = clusters ? clusters->size() : 0;
        if (*it >= count)
            fail_index("cluster", *it, count);
        (*clusters)[*it].render_to_color_image(*this, image);
    }
    return image;
}

std::optional<Color> ClustersView::get_pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || uint32_t(x) >= width)
        return std::nullopt;
    const size_t at = (size_t(x) + size_t(y) * width) * 4;
    // Rows at or past height fall outside the buffer, which stands in for a height check.
    if (at >= pixels.size())
        return std::nullopt;
    if (at + 3 >= pixels.size())
        fail_index("colour pixel", at + 3, pixels.size());
    return Color(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
}

ColorImage Clusters::take_image() && {
    ColorImage image;
    image.pixels = std::move(pixels);
    image.width = width;
    image.height = height;
    clusters = {};
    labels.clear();
    output.clear();
    return image;
}

}  // namespace qv::clustering::color_clusters
