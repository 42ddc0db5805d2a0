#include "app/views/inspector/inspector_colors.h"

#include "app/views/inspector/hex_color.h"

namespace qv::app::inspector {

std::optional<QColor> colorFromHexText(std::string_view text) {
    const std::optional<SRGBColor> color = colorFromHex(text);
    if (!color)
        return std::nullopt;
    return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue));
}

std::optional<std::string> hexTextOf(const QColor& color) {
    if (!color.isValid())
        return std::nullopt;
    // The extended form keeps components a wide-gamut panel puts outside 0...1, which the hex
    // text then clamps.
    const QColor srgb = color.toExtendedRgb();
    return hexString({srgb.redF(), srgb.greenF(), srgb.blueF()});
}

}  // namespace qv::app::inspector
