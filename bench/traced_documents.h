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

inline std::string tracedDocument(int size, int cell) {
    const auto picture = drawnPicture(size, cell);
    char* svg = nullptr;
    if (qv_vec_trace_facetor_rgba(picture.data(), size, size, 4, 6, 16, 2, &svg, nullptr) != 0) return {};
    std::string text(svg);
    qv_vec_free_string(svg);
    return text;
}

// About 24 discs a side at every size, so the detail of each disc grows with the size.
inline std::string tracedDocument(int size) { return tracedDocument(size, std::max(8, size / 24)); }

}  // namespace qv::bench
