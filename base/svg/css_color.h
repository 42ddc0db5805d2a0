#pragma once
// The one reader of CSS colour values: the renderer paints with it, and the toolkit's solid
// colours, colour separations and preflight read paints through it, so that every part of the
// system sees the same colour in the same text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

struct CSSColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    double alpha = 1.0;  // 0..1, from rgba()/hsla()/#rrggbbaa/"transparent"
    bool operator==(const CSSColor&) const = default;
};

// CSS colour values: hex forms of 3, 4, 6 and 8 digits, named colours, "transparent",
// rgb()/rgba() and hsl()/hsla() in comma or space syntax, keywords and function names in any
// case. "currentColor" is the caller's.
std::optional<CSSColor> parseCSSColor(std::string_view text);

}  // namespace qv
