/*
 * Converts an 8-bit sRGB colour to OKLab by decoding each channel to linear light, mixing the
 * three into cone-like responses, taking their cube roots and mixing those into lightness and two
 * opponent axes.
 */
#include "tracer/colorfit/oklab.h"

#include <cmath>

namespace qv::tracer {

namespace {

double linearize(uint8_t channel) {
    double v = channel / 255.0;
    // The sRGB decoding curve: a straight line below the 0.04045 knee and a 2.4 power above it, so
    // 0 maps to 0 and 255 to 1.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

Oklab srgb_to_oklab(uint8_t r8, uint8_t g8, uint8_t b8) {
    double r = linearize(r8), g = linearize(g8), b = linearize(b8);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return Oklab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

}  // namespace qv::tracer
