/*
 * Header-only helpers that draw small RGBA test images in memory: solid fills, single pixels,
 * half-open rectangles, discs sampled at pixel centres, seeded noise, and two composed pictures
 * built from these. Pixels are row-major, four bytes each in R, G, B, A order. The drawing
 * functions index the vector directly, so every coordinate passed in must lie inside the image.
 */
#pragma once
// Small images drawn in the tests.

#include <array>
#include <cstdint>
#include <random>

#include "base/imaging/rgba_image.h"

namespace qv::test {

using Colour = std::array<std::uint8_t, 4>;

inline RGBAImage solidImage(std::int64_t width, std::int64_t height, Colour colour) {
    // Allocates width × height × 4 bytes before the four colour bytes are repeated over it.
    RGBAImage image{std::vector<std::uint8_t>(std::size_t(width * height * 4)), width, height};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        for (int c = 0; c < 4; ++c) image.pixels[i + c] = colour[c];
    }
    return image;
}

inline void setPixel(RGBAImage& image, std::int64_t x, std::int64_t y, Colour colour) {
    // The byte offset is (y × width + x) × 4 + c. In a 3-pixel-wide image, pixel (2, 1) starts at
    // byte 20.
    for (int c = 0; c < 4; ++c) image.pixels[std::size_t((y * image.width + x) * 4 + c)] = colour[c];
}

// Covers x0 <= x < x1 and y0 <= y < y1, so fillRect(image, 6, 6, 58, 58, c) paints 52 x 52 pixels.
inline void fillRect(RGBAImage& image, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                     Colour colour) {
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) setPixel(image, x, y, colour);
    }
}

inline void fillCircle(RGBAImage& image, double cx, double cy, double radius, Colour colour) {
    for (std::int64_t y = 0; y < image.height; ++y) {
        for (std::int64_t x = 0; x < image.width; ++x) {
            // The distance is measured from the pixel's centre (x + 0.5). A disc centred on a
            // pixel corner therefore covers a symmetric set of pixels.
            const double dx = double(x) + 0.5 - cx, dy = double(y) + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius)
                setPixel(image, x, y, colour);
        }
    }
}

inline RGBAImage noiseImage(std::int64_t width, std::int64_t height, unsigned seed) {
    // A fixed seed gives the same image on every run.
    std::mt19937 random(seed);
    RGBAImage image{std::vector<std::uint8_t>(std::size_t(width * height * 4)), width, height};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Alpha is always 255; only the colour bytes are random.
        image.pixels[i] = (i % 4 == 3) ? 255 : std::uint8_t(random() & 0xff);
    }
    return image;
}

// Black strokes on white: a frame, a diagonal and a cross, two pixels wide.
inline RGBAImage lineArtImage(std::int64_t size) {
    RGBAImage image = solidImage(size, size, {255, 255, 255, 255});
    const Colour ink{0, 0, 0, 255};
    // The four frame sides are each 2 pixels thick and run from 10 to size − 10. For size 120,
    // that is 10..110.
    fillRect(image, 10, 10, size - 10, 12, ink);
    fillRect(image, 10, size - 12, size - 10, size - 10, ink);
    fillRect(image, 10, 10, 12, size - 10, ink);
    fillRect(image, size - 12, 10, size - 10, size - 10, ink);
    // A vertical bar over columns size/2 − 1 and size/2, rows 20 to size − 20.
    fillRect(image, size / 2 - 1, 20, size / 2 + 1, size - 20, ink);
    // Each step paints a 2 x 1 run starting at (i, i), which makes the diagonal two pixels wide.
    for (std::int64_t i = 20; i < size - 20; ++i) fillRect(image, i, i, i + 2, i + 1, ink);
    return image;
}

// A flat logo: coloured shapes on white.
inline RGBAImage flatLogoImage(std::int64_t size) {
    RGBAImage image = solidImage(size, size, {255, 255, 255, 255});
    // For size 64: a square over 8..32 in 220, 30, 40; a disc centred at 41.6, 38.4 with radius
    // 16; and a bar over x 6..57, y 48..56.
    fillRect(image, size / 8, size / 8, size / 2, size / 2, {220, 30, 40, 255});
    fillCircle(image, size * 0.65, size * 0.6, size * 0.25, {20, 90, 200, 255});
    fillRect(image, size / 10, size * 3 / 4, size * 9 / 10, size * 7 / 8, {250, 190, 20, 255});
    return image;
}

}  // namespace qv::test
