#include "samples/emoji_drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace qv::samples {

namespace {

struct Colour {
    double r, g, b;
};

// Shapes are given in a unit square (0..1 both ways) as inside-tests.
using Shape = std::function<bool(double x, double y)>;

Shape disc(double cx, double cy, double radius) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; };
}

Shape ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

// A stroke of the given width along a circular arc (angles in radians, y down), with round ends.
Shape arcStroke(double cx, double cy, double radius, double from, double to, double width) {
    return [=](double x, double y) {
        const double angle = std::atan2(y - cy, x - cx);
        if (angle >= from && angle <= to)
            return std::abs(std::hypot(x - cx, y - cy) - radius) <= width / 2;
        for (double end : {from, to}) {
            if (std::hypot(x - (cx + radius * std::cos(end)), y - (cy + radius * std::sin(end))) <= width / 2)
                return true;
        }
        return false;
    };
}

// Paints a shape over the image with coverage from a 4 x 4 grid of samples per pixel.
void paint(RGBAImage& image, const Shape& shape, Colour colour) {
    constexpr int kSamples = 4;
    const double size = static_cast<double>(image.width);
    for (std::int64_t py = 0; py < image.height; ++py) {
        for (std::int64_t px = 0; px < image.width; ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    hits += shape((px + (sx + 0.5) / kSamples) / size, (py + (sy + 0.5) / kSamples) / size)
                                ? 1
                                : 0;
                }
            }
            if (hits == 0)
                continue;
            const double a = static_cast<double>(hits) / (kSamples * kSamples);
            std::uint8_t* p = image.pixels.data() + (py * image.width + px) * 4;
            const double below = p[3] / 255.0;
            const double out = a + below * (1 - a);
            auto mix = [&](double top, std::uint8_t under) {
                return static_cast<std::uint8_t>(std::lround((top * a + under * below * (1 - a)) / out));
            };
            p[0] = mix(colour.r, p[0]);
            p[1] = mix(colour.g, p[1]);
            p[2] = mix(colour.b, p[2]);
            p[3] = static_cast<std::uint8_t>(std::lround(out * 255));
        }
    }
}

}  // namespace

RGBAImage drawSmilingFace(std::int64_t size) {
    RGBAImage image{std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4), 0), size, size};
    constexpr double pi = std::numbers::pi;
    paint(image, disc(0.5, 0.5, 0.47), {222, 140, 20});              // rim
    paint(image, disc(0.5, 0.5, 0.44), {255, 204, 51});              // face
    paint(image, ellipse(0.22, 0.62, 0.08, 0.05), {255, 138, 128});  // cheeks
    paint(image, ellipse(0.78, 0.62, 0.08, 0.05), {255, 138, 128});
    paint(image, ellipse(0.35, 0.38, 0.055, 0.09), {74, 46, 26});  // eyes
    paint(image, ellipse(0.65, 0.38, 0.055, 0.09), {74, 46, 26});
    paint(image, disc(0.365, 0.345, 0.02), {255, 255, 255});  // highlights
    paint(image, disc(0.665, 0.345, 0.02), {255, 255, 255});
    paint(image, arcStroke(0.5, 0.5, 0.26, 0.18 * pi, 0.82 * pi, 0.055), {74, 46, 26});  // smile
    return image;
}

}  // namespace qv::samples
