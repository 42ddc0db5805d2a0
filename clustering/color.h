#pragma once

#include <cstdint>
#include <string>

namespace qv::clustering {

struct Hsv {
    double h = 0;
    double s = 0;
    double v = 0;
};

// Straight (not premultiplied) 8-bit RGBA.
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color() = default;
    constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}

    // r | g<<8 | b<<16 | a<<24
    constexpr uint32_t packed() const {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    constexpr bool is_zero() const { return packed() == 0; }

    // "#RRGGBB", upper-case, alpha not written.
    std::string to_hex_string() const;
    // "rgba(r,g,b,alpha)" with alpha = a/255 in shortest round-trip form.
    std::string to_color_string() const;
    Hsv to_hsv() const;
    static Color get_palette_color(size_t i);

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Signed working colour for differences and averages.
struct ColorI32 {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;

    Color to_color() const;
    // The largest absolute channel.
    int32_t absolute() const;
    friend constexpr bool operator==(const ColorI32&, const ColorI32&) = default;
};

}  // namespace qv::clustering
