/*
 * Draws test pictures into a ColorImage by painting shapes one after another. Each shape is given
 * as a signed distance function, negative inside. paint samples the distance at every pixel
 * centre, coverage turns it into a weight over a one-pixel band, and blend composites the colour
 * with straight alpha over what is already there. Because later paints land on top, draw_emoji
 * paints outline, face, cheeks, eyes with highlights, and then the mouth. draw_gradient fills
 * every pixel opaquely before blending a sun. add_noise perturbs opaque pixels with a 32-bit
 * xorshift generator, so the same seed always gives the same picture.
 */
#include "examples/sample_art.h"

#include <algorithm>
#include <cmath>

namespace qv::examples {

namespace {

using clustering::Color;
using clustering::ColorImage;

struct Rgb {
    double r, g, b;
};

// Straight-alpha "over" of a colour with the given coverage onto one pixel.
void blend(ColorImage& img, size_t x, size_t y, Rgb c, double coverage) {
    // Zero coverage leaves the pixel as it is. This also avoids dividing by a zero output alpha
    // when the destination is transparent.
    if (coverage <= 0)
        return;
    const Color dst = img.get_pixel(x, y);
    const double sa = std::min(coverage, 1.0), da = dst.a / 255.0;
    // Example: coverage 0.5 over a destination alpha of 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
    const double oa = sa + da * (1 - sa);
    // Each channel is weighted by its alpha share, then divided by the output alpha to get a
    // straight colour again.
    auto mix = [&](double s, uint8_t d) { return (s * sa + d * da * (1 - sa)) / oa; };
    img.set_pixel(x, y,
                  Color{uint8_t(std::lround(mix(c.r, dst.r))), uint8_t(std::lround(mix(c.g, dst.g))),
                        uint8_t(std::lround(mix(c.b, dst.b))), uint8_t(std::lround(oa * 255))});
}

// Coverage of a pixel centre by a shape whose signed distance (negative inside) is d.
double coverage(double d) {
    // A pixel centre exactly on the edge gets 0.5. A distance of -0.5 or less gives full coverage,
    // and +0.5 or more gives none.
    return std::clamp(0.5 - d, 0.0, 1.0);
}

template <typename Distance>
void paint(ColorImage& img, Rgb c, Distance distance) {
    for (size_t y = 0; y < img.height; ++y)
        for (size_t x = 0; x < img.width; ++x) blend(img, x, y, c, coverage(distance(x + 0.5, y + 0.5)));
}

double circle(double x, double y, double cx, double cy, double r) {
    return std::hypot(x - cx, y - cy) - r;
}

// Approximate distance to an axis-aligned ellipse, good enough near its edge.
double ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    // In normalised coordinates, k is 1 on the ellipse, below 1 inside and above 1 outside.
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    const double k = std::hypot(nx, ny);
    // At the centre the gradient vanishes, so the smaller radius serves as the depth inside.
    if (k == 0)
        return -std::min(rx, ry);
    const double gx = nx / rx, gy = ny / ry;
    // The gradient of k has length hypot(gx, gy) / k, so this is (k - 1) divided by that length, a
    // first-order distance estimate.
    return (k - 1) * k / std::hypot(gx, gy);
}

}  // namespace

ColorImage draw_emoji(size_t size) {
    ColorImage img = ColorImage::new_w_h(size, size);
    const double s = static_cast<double>(size), c = s / 2;
    // This disc is slightly larger than the face painted over it, leaving an outline ring 0.02 ×
    // size wide.
    paint(img, {90, 60, 20}, [&](double x, double y) { return circle(x, y, c, c, s * 0.46); });
    paint(img, {255, 204, 51}, [&](double x, double y) { return circle(x, y, c, c, s * 0.44); });
    paint(img, {250, 150, 140},
          [&](double x, double y) { return circle(x, y, s * 0.22, s * 0.58, s * 0.06); });
    paint(img, {250, 150, 140},
          [&](double x, double y) { return circle(x, y, s * 0.78, s * 0.58, s * 0.06); });
    for (double ex : {0.36, 0.64}) {
        paint(img, {60, 35, 20},
              [&](double x, double y) { return ellipse(x, y, s * ex, s * 0.38, s * 0.055, s * 0.09); });
        paint(img, {255, 255, 255},
              [&](double x, double y) { return circle(x, y, s * (ex + 0.015), s * 0.35, s * 0.02); });
    }
    // The smile: the lower half of a ring.
    paint(img, {150, 40, 40}, [&](double x, double y) {
        // Taking |d| minus a half-width turns the circle into a ring 0.06 × size thick around
        // radius 0.18 × size.
        const double ring = std::abs(circle(x, y, c, s * 0.55, s * 0.18)) - s * 0.03;
        const double below = s * 0.56 - y;  // negative under the mouth's centre line
        // The maximum of two distances intersects the shapes: the ring and the region below y =
        // 0.56 × size.
        return std::max(ring, below);
    });
    return img;
}

ColorImage draw_gradient(size_t size) {
    ColorImage img = ColorImage::new_w_h(size, size);
    const double s = static_cast<double>(size);
    for (size_t y = 0; y < size; ++y)
        for (size_t x = 0; x < size; ++x) {
            // t runs from 0 at the top left to just under 1 at the bottom right, so every channel
            // stays within 0 to 255.
            const double t = (x + y) / (2 * s);
            img.set_pixel(x, y,
                          Color{uint8_t(40 + 180 * t), uint8_t(90 + 100 * t), uint8_t(200 - 120 * t), 255});
        }
    for (size_t y = 0; y < size; ++y)
        for (size_t x = 0; x < size; ++x) {
            // The distance is normalised by the sun's radius of 0.25 × size, so values below 1 are
            // inside the sun.
            const double d = std::hypot(x - s * 0.7, y - s * 0.3) / (s * 0.25);
            if (d < 1)
                blend(img, x, y, {255, 230 - 80 * d, 120 - 100 * d}, 1 - d * d);
        }
    return img;
}

void add_noise(ColorImage& image, int amplitude, uint32_t seed) {
    // A zero seed is replaced by 1, because an xorshift state of 0 would stay 0 for ever.
    uint32_t state = seed ? seed : 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // The span of 2a + 1 values, shifted by -a, gives offsets from -a to +a inclusive.
    const int span = 2 * amplitude + 1;
    // The i + 3 bound stops before a trailing partial pixel.
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        // Only fully opaque pixels change, and their alpha byte is never touched.
        if (image.pixels[i + 3] != 255)
            continue;
        for (size_t k = 0; k < 3; ++k) {
            const int v = image.pixels[i + k] + static_cast<int>(next() % uint32_t(span)) - amplitude;
            image.pixels[i + k] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

}  // namespace qv::examples
