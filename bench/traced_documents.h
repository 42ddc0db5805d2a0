#pragma once
// Traced documents for the benchmarks: drawn pictures of a given size, traced with the default
// settings, so the path count grows with the size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "vec/include/quorvel_vec.h"

namespace qv::bench {

// Many small discs of varied colours over a soft horizontal gradient: a busy traced document.
// One disc per cell of `cell` pixels.
inline std::vector<std::uint8_t> drawnPicture(int size, int cell) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            const int cx = x / cell, cy = y / cell;
            const double dx = x % cell - cell / 2.0, dy = y % cell - cell / 2.0;
            if (std::hypot(dx, dy) < cell * 0.38) {
                p[0] = static_cast<std::uint8_t>(40 + (cx * 53) % 200);
                p[1] = static_cast<std::uint8_t>(40 + (cy * 97) % 200);
                p[2] = static_cast<std::uint8_t>(40 + ((cx + cy) * 31) % 200);
            } else {
                p[0] = p[1] = static_cast<std::uint8_t>(200 + 55.0 * x / size);
                p[2] = 230;
            }
            p[3] = 255;
        }
    }
    return rgba;
}

// The picture traced with the default settings; empty when the trace fails.
inline std::string tracedPicture(const std::vector<std::uint8_t>& rgba, int width, int height) {
    char* svg = nullptr;
    if (qv_vec_trace_facetor_rgba(rgba.data(), width, height, 4, 6, 16, 2, &svg, nullptr) != 0) return {};
    std::string text(svg);
    qv_vec_free_string(svg);
    return text;
}

inline std::string tracedDocument(int size, int cell) { return tracedPicture(drawnPicture(size, cell), size, size); }

// About 24 discs a side at every size, so the detail of each disc grows with the size.
inline std::string tracedDocument(int size) { return tracedDocument(size, std::max(8, size / 24)); }

// A photograph's worth of regions: smooth waves of colour at several scales, so that the trace
// has regions nested in regions and long shared borders, and its path count grows with the area
// as a real photo's does.
inline std::vector<std::uint8_t> photoLikePicture(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    const double scale = 800.0 / width;  // the same scene at every size, its detail finer when larger
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = x * scale, v = y * scale;
            const double broad = std::sin(u * 0.011) + std::cos(v * 0.013 + u * 0.004);
            const double middle = std::sin(u * 0.043 + v * 0.031) * std::cos(v * 0.057 - u * 0.019);
            const double fine = std::sin(x * 0.21 + std::sin(y * 0.17) * 3) * std::cos(y * 0.23 + std::cos(x * 0.13) * 2);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::clamp(128 + 50 * broad + 40 * middle + 25 * fine, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(128 + 60 * middle - 30 * broad + 20 * fine, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 - 40 * broad + 30 * fine * middle + 35 * std::sin(v * 0.02), 0.0, 255.0));
            p[3] = 255;
        }
    }
    return rgba;
}

inline std::string tracedPhoto(int width, int height) {
    return tracedPicture(photoLikePicture(width, height), width, height);
}

}  // namespace qv::bench
