/*
 * Computes a skeleton and a stroke-width statistic for a binary image. walk_line records, for each
 * of four directions (horizontal, vertical, rising and falling diagonals), the length of the
 * maximal run through every set pixel, and marks each run's middle pixel. to_skeleton keeps a
 * pixel when it is the midpoint of the run in its narrowest direction, drops kept pixels with no
 * 8-neighbour, and collects each survivor's narrowest run length as a width sample.
 */
#include "clustering/image/format.h"

#include <array>
#include <string>
#include <vector>

#include "clustering/failure.h"
#include "clustering/shape/geometry.h"
#include "clustering/statistic.h"

namespace qv::clustering {

namespace {

// Run lengths are stored as uint16_t, so no side may exceed 65535.
constexpr size_t kMaxSide = 65535;

enum Direction { kHorizontal = 0, kVertical = 1, kRising = 2, kFalling = 3 };

struct Runs {
    std::array<std::vector<uint16_t>, 4> lengths;
    std::array<BinaryImage, 4> midpoints;
};

// Walks one line from (x, y) by (dx, dy), recording every maximal run of set pixels.
void walk_line(const BinaryImage& image, Runs& runs, Direction dir, int64_t x, int64_t y, int64_t dx,
               int64_t dy) {
    const int64_t w = int64_t(image.width), h = int64_t(image.height);
    const auto inside = [&](int64_t px, int64_t py) { return px >= 0 && py >= 0 && px < w && py < h; };
    std::vector<size_t> run;
    const auto close_run = [&] {
        const size_t c = run.size();
        // Every pixel of a closed run receives the run's length; unset pixels keep 0.
        for (const size_t i : run) runs.lengths[dir][i] = uint16_t(c);
        if (c > 0)
            runs.midpoints[dir].set_pixel_index(run[c - c / 2 - 1], true);
        run.clear();
    };
    for (; inside(x, y); x += dx, y += dy) {
        const size_t i = size_t(y * w + x);
        if (image.get_pixel_index(i)) {
            run.push_back(i);
        } else {
            close_run();
        }
    }
    close_run();
}

// The narrowest direction of a pixel; ties favour horizontal, then vertical, then rising.
Direction narrowest(uint16_t h, uint16_t v, uint16_t d1, uint16_t d2) {
    // For lengths (3, 3, 2, 2), horizontal and vertical both lose to the shorter diagonals, and
    // the tie between the diagonals gives rising.
    if (h <= v && h <= d1 && h <= d2)
        return kHorizontal;
    if (v < h && v <= d1 && v <= d2)
        return kVertical;
    if (d1 < h && d1 < v && d1 <= d2)
        return kRising;
    return kFalling;
}

}  // namespace

// Each pixel's narrowest run (horizontal, vertical or diagonal) decides its stroke width,
// and the run midpoints of that direction form the skeleton.
std::pair<BinaryImage, SampleStat> BinaryImage::to_skeleton() const {
    const BinaryImage& image = *this;
    const size_t w = image.width, h = image.height;
    if (w > kMaxSide || h > kMaxSide) {
        // Fails on any side above 65535 instead of letting run lengths overflow.
        fail("image too large: width=" + std::to_string(w) + ", height=" + std::to_string(h));
    }
    const BinaryImage boundary = Shape::image_boundary(image);
    Runs runs;
    for (auto& plane : runs.lengths) plane.assign(w * h, 0);
    for (auto& mid : runs.midpoints) mid = BinaryImage::new_w_h(w, h);
    const int64_t iw = int64_t(w), ih = int64_t(h);
    for (int64_t y = 0; y < ih; ++y) walk_line(image, runs, kHorizontal, 0, y, 1, 0);
    for (int64_t x = 0; x < iw; ++x) walk_line(image, runs, kVertical, x, 0, 0, 1);
    // Rising lines start from each pixel of the left column and then from the bottom row at x >=
    // 1; falling lines start from the top row and then the left column at y >= 1. This puts every
    // pixel on exactly one line per diagonal direction.
    for (int64_t y = 0; y < ih; ++y) walk_line(image, runs, kRising, 0, y, 1, -1);
    for (int64_t x = 1; x < iw; ++x) walk_line(image, runs, kRising, x, ih - 1, 1, -1);
    for (int64_t x = iw - 1; x >= 0; --x) walk_line(image, runs, kFalling, x, 0, 1, 1);
    for (int64_t y = 1; y < ih; ++y) walk_line(image, runs, kFalling, 0, y, 1, 1);

    const auto narrow_at = [&](size_t i) {
        return narrowest(runs.lengths[0][i], runs.lengths[1][i], runs.lengths[2][i], runs.lengths[3][i]);
    };
    BinaryImage skeleton = BinaryImage::new_w_h(w, h);
    for (size_t i = 0; i < w * h; ++i) {
        if (!image.get_pixel_index(i))
            continue;
        const Direction d = narrow_at(i);
        // A midpoint on the shape's boundary is kept only when its run has length 1. A
        // one-pixel-wide horizontal line therefore keeps all its pixels: its vertical runs of
        // length 1 are the narrowest, and each pixel is their midpoint.
        if (runs.midpoints[d].get_pixel_index(i) &&
            (runs.lengths[d][i] < 2 || !boundary.get_pixel_index(i))) {
            skeleton.set_pixel_index(i, true);
        }
    }

    SampleStatBuilder widths;
    // Skeleton pixels with none of their eight neighbours set are cleared. Every remaining pixel
    // adds one width sample, the run length in its narrowest direction.
    for (int64_t y = 0; y < ih; ++y) {
        for (int64_t x = 0; x < iw; ++x) {
            if (!skeleton.get_pixel(size_t(x), size_t(y)))
                continue;
            bool connected = false;
            for (int64_t dy = -1; dy <= 1 && !connected; ++dy) {
                for (int64_t dx = -1; dx <= 1 && !connected; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    connected = skeleton.get_pixel_safe(int32_t(x + dx), int32_t(y + dy));
                }
            }
            const size_t i = size_t(y * iw + x);
            if (!connected) {
                skeleton.set_pixel_index(i, false);
                continue;
            }
            widths.add(runs.lengths[narrow_at(i)][i]);
        }
    }
    return {std::move(skeleton), widths.build()};
}

}  // namespace qv::clustering
