#pragma once

#include <cstdint>

namespace qv::tracer {

// A colour in the perceptual OKLab space; used for palette snapping and quantisation.
struct Oklab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;

    double sq_distance(const Oklab& o) const {
        double dL = L - o.L, da = a - o.a, db = b - o.b;
        return dL * dL + da * da + db * db;
    }
};

// Alpha plays no part.
Oklab srgb_to_oklab(uint8_t r, uint8_t g, uint8_t b);

}  // namespace qv::tracer
