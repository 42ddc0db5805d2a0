/*
 * Builds shapes as closures that test a point in width units, each with a box enclosing it, and
 * rasterises them with paint. paint visits only the pixels of the box. For each pixel it counts
 * how many points of a 4 × 4 grid pass the test and blends the colour over the pixel in
 * proportion. Shapes do not interact, so painting order alone decides what covers what.
 */
#include "samples/shape_painting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::samples {
namespace {

// Samples per side of a pixel: 4 gives 16 points and so coverage in steps of 1/16.
constexpr int kSamples = 4;

}  // namespace

Shape disc(double cx, double cy, double radius) {
    return {[=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; }, cx - radius, cy - radius,
            cx + radius, cy + radius};
}

Shape ellipse(double cx, double cy, double rx, double ry) {
    return {[=](double x, double y) {
                const double dx = (x - cx) / rx;
                const double dy = (y - cy) / ry;
                return dx * dx + dy * dy <= 1.0;
            },
            cx - rx, cy - ry, cx + rx, cy + ry};
}

// Accepts points whose distance from the centre is within half the width of the radius; the box
// uses the outer edge.
Shape ring(double cx, double cy, double radius, double width) {
    const double outer = radius + width / 2;
    return {[=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - radius) <= width / 2; },
            cx - outer, cy - outer, cx + outer, cy + outer};
}

// atan2 returns angles in (−π, π], and the arc covers the points whose angle lies between from and
// to. Outside that range only the round caps can hold a point: discs of half the width at the two
// end points of the arc.
Shape arcStroke(double cx, double cy, double radius, double from, double to, double width) {
    const double outer = radius + width / 2;
    return {[=](double x, double y) {
                const double angle = std::atan2(y - cy, x - cx);
                if (angle >= from && angle <= to)
                    return std::abs(std::hypot(x - cx, y - cy) - radius) <= width / 2;
                for (double end : {from, to}) {
                    if (std::hypot(x - (cx + radius * std::cos(end)), y - (cy + radius * std::sin(end))) <= width / 2)
                        return true;
                }
                return false;
            },
            cx - outer, cy - outer, cx + outer, cy + outer};
}

Shape roundedRect(double x, double y, double width, double height, double radius) {
    return {[=](double px, double py) {
                // dx and dy are how far the point lies beyond the inner rectangle, which is the
                // rectangle shrunk by the radius; inside it both are 0. Corners are thus tested as
                // quarter discs, and a radius of 0 reduces the shape to the plain rectangle used
                // for backgrounds.
                const double dx = std::max({x + radius - px, 0.0, px - (x + width - radius)});
                const double dy = std::max({y + radius - py, 0.0, py - (y + height - radius)});
                return px >= x && px <= x + width && py >= y && py <= y + height && dx * dx + dy * dy <= radius * radius;
            },
            x, y, x + width, y + height};
}

Shape segment(double x0, double y0, double x1, double y1, double width) {
    const double half = width / 2;
    return {[=](double x, double y) {
                const double vx = x1 - x0, vy = y1 - y0;
                const double length = vx * vx + vy * vy;
                // Projects the point onto the line, clamps the projection to the segment's ends
                // and tests the distance. A point beyond an end is measured to that end, which
                // gives round caps; a zero-length segment becomes a disc at its start.
                const double t = length > 0 ? std::clamp(((x - x0) * vx + (y - y0) * vy) / length, 0.0, 1.0) : 0.0;
                return std::hypot(x - (x0 + t * vx), y - (y0 + t * vy)) <= half;
            },
            std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half};
}

Shape polygon(std::vector<std::pair<double, double>> corners) {
    // The box is the corners' extremes, starting from out-of-range sentinels.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& [x, y] : corners) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return {[corners = std::move(corners)](double x, double y) {
                bool inside = false;
                // Casts a ray to the right and flips on each edge it crosses; j trails i, so the
                // last corner closes onto the first. The (yi > y) != (yj > y) test rejects
                // horizontal edges, so the division never has yj == yi.
                for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                    const auto [xi, yi] = corners[i];
                    const auto [xj, yj] = corners[j];
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        inside = !inside;
                }
                return inside;
            },
            left, top, right, bottom};
}

Shape star(double cx, double cy, double outer, double inner) {
    std::vector<std::pair<double, double>> corners;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36° apart alternate between the outer and inner radius. They start at −π/2,
        // which points up because y grows downward.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double radius = i % 2 == 0 ? outer : inner;
        corners.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return polygon(std::move(corners));
}

RGBAImage blankImage(std::int64_t width, std::int64_t height) {
    // Four zeroed bytes per pixel, so every pixel starts fully transparent.
    return RGBAImage{std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 0), width, height};
}

void paint(RGBAImage& image, const Shape& shape, Colour colour) {
    // Both axes are scaled by the width in pixels, so a unit square stays square and y runs to
    // height / width.
    const double unit = static_cast<double>(image.width);
    // The shape's box in pixels, one pixel wider on each side for the edge samples.
    const auto first = [&](double v, std::int64_t limit) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(v * unit)) - 1, 0, limit);
    };
    // Example: with width 160, left 0.03 gives floor(4.8) − 1 = 3, and right 0.97 gives
    // floor(155.2) − 1 + 2 = 156. That end is exclusive and still covers pixel 155, where the edge
    // lies.
    const std::int64_t x0 = first(shape.left, image.width), x1 = first(shape.right, image.width - 1) + 2;
    const std::int64_t y0 = first(shape.top, image.height), y1 = first(shape.bottom, image.height - 1) + 2;
    for (std::int64_t py = y0; py < std::min(y1, image.height); ++py) {
        for (std::int64_t px = x0; px < std::min(x1, image.width); ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Sample points sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each
                    // axis.
                    hits += shape.contains((px + (sx + 0.5) / kSamples) / unit, (py + (sy + 0.5) / kSamples) / unit)
                                ? 1
                                : 0;
                }
            }
            // Skipping uncovered pixels also keeps out, a divisor below, from being zero over
            // transparent pixels.
            if (hits == 0)
                continue;
            // Coverage times opacity: 8 hits of 16 at opacity 1 give a = 0.5.
            const double a = colour.opacity * static_cast<double>(hits) / (kSamples * kSamples);
            std::uint8_t* p = image.pixels.data() + (py * image.width + px) * 4;
            const double below = p[3] / 255.0;
            // Source-over on straight, not premultiplied, colour: out is the resulting alpha, and
            // each channel is the alpha-weighted mix divided back by it. With a = 0.5 over a
            // transparent pixel, out is 0.5, the colour is unchanged and the alpha is 128. Over an
            // opaque pixel, the alpha is 255 and the colour is the average of the two.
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

}  // namespace qv::samples
