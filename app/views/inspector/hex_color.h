#pragma once
// Colour text and display colours: the hex values the inspection, palettes and presets give as
// text, read into sRGB channels for swatches and wells, and a picked colour written back as the
// text the colour overrides keep. Pure functions; no toolkit types.

#include <optional>
#include <string>
#include <string_view>

namespace qv::app {

// sRGB channels, nominally 0...1; a picked colour of a wide-gamut panel may stand outside.
struct SRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const SRGBColor&, const SRGBColor&) = default;
};

// White space trimmed at the ends only, then one optional "#", then exactly three or six hex
// digits of either case ("abc" is "aabbcc"); anything else gives none. Opacity is always full.
std::optional<SRGBColor> colorFromHex(std::string_view text);

// "#rrggbb" in lower case: each channel times 255, halves away from zero, clamped to 0...255.
// None when a channel is not a finite number.
std::optional<std::string> hexString(const SRGBColor& color);

}  // namespace qv::app
