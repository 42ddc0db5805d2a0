#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::svgdoc {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    double alpha = 1.0;  // 0..1, from rgba()/hsla()/#rrggbbaa/"transparent"
    bool operator==(const Color&) const = default;
};

// CSS colour values: hex forms of 3, 4, 6 and 8 digits, named colours, "transparent",
// rgb()/rgba() and hsl()/hsla() in comma or space syntax. "currentColor" is the caller's.
std::optional<Color> parseCssColor(std::string_view text);

}  // namespace qv::svgdoc
