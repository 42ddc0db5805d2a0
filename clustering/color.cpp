/*
 * Converts colours to text (hex and CSS rgba), to HSV with hue, saturation and value in 0..1, and
 * picks palette entries by index; signed ColorI32 values are range-checked before narrowing to
 * 8-bit channels.
 */
#include "clustering/color.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "clustering/failure.h"

namespace qv::clustering {

std::string Color::to_hex_string() const {
    // "#RRGGBB" is seven characters plus the terminator, so eight bytes fit exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
    return text;
}

std::string Color::to_color_string() const {
    char alpha[32];
    // With no format given, to_chars writes the shortest round-trip form: a=255 gives "1".
    auto result = std::to_chars(alpha, alpha + sizeof alpha, double(a) / 255.0);
    return "rgba(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," +
           std::string(alpha, result.ptr) + ")";
}

Hsv Color::to_hsv() const {
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double max = std::max({rf, gf, bf});
    const double min = std::min({rf, gf, bf});
    const double d = max - min;
    Hsv hsv;
    // Greys (max equal to min) keep hue 0, avoiding division by d=0.
    if (max != min) {
        if (rf == max) {
            // Adding 6 when blue exceeds green wraps the hue: r=255,g=0,b=128 gives 6-0.502, so
            // h≈0.916 after dividing by 6.
            hsv.h = (bf > gf ? 6.0 : 0.0) + (gf - bf) / d;
        } else if (gf == max) {
            hsv.h = (bf - rf) / d + 2.0;
        } else {
            hsv.h = (rf - gf) / d + 4.0;
        }
        hsv.h /= 6.0;
    }
    // Black keeps saturation 0 instead of dividing by zero.
    hsv.s = max == 0 ? 0 : d / max;
    hsv.v = max;
    return hsv;
}

Color Color::get_palette_color(size_t i) {
    static constexpr std::array<Color, 8> kPalette{{
        {216, 51, 74, 255},
        {255, 232, 96, 255},
        {160, 212, 104, 255},
        {72, 207, 173, 255},
        {79, 193, 233, 255},
        {93, 156, 236, 255},
        {128, 103, 183, 255},
        {172, 146, 236, 255},
    }};
    // The index wraps: i=9 gives the second entry.
    return kPalette[i % kPalette.size()];
}

Color ColorI32::to_color() const {
    // Out-of-range channels fail rather than wrap in the uint8_t cast.
    if (!(0 <= r && r < 256))
        fail("assertion failed: 0 <= self.r && self.r < 256");
    if (!(0 <= g && g < 256))
        fail("assertion failed: 0 <= self.g && self.g < 256");
    if (!(0 <= b && b < 256))
        fail("assertion failed: 0 <= self.b && self.b < 256");
    return Color(uint8_t(r), uint8_t(g), uint8_t(b), 255);
}

int32_t ColorI32::absolute() const {
    return std::max({std::abs(r), std::abs(g), std::abs(b)});
}

}  // namespace qv::clustering
