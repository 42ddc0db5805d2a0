/*
 * Builds test images pixel by pixel: one fills a whole new image with a colour, the other paints a
 * half-open box onto an existing image.
 */
#pragma once

#include <cstdint>

#include "clustering/image/format.h"

namespace qv::tracer::testing {

using clustering::Color;
using clustering::ColorImage;

inline ColorImage filled(size_t w, size_t h, Color c) {
    ColorImage img = ColorImage::new_w_h(w, h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) img.set_pixel(x, y, c);
    return img;
}

// Fills the half-open box [x0, x1) x [y0, y1).
inline void fill_box(ColorImage& img, size_t x0, size_t y0, size_t x1, size_t y1, Color c) {
    for (size_t y = y0; y < y1; ++y)
        for (size_t x = x0; x < x1; ++x) img.set_pixel(x, y, c);
}

}  // namespace qv::tracer::testing
