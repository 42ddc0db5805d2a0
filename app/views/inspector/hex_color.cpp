#include "app/views/inspector/hex_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/strings/strings.h"

namespace qv::app {
namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int channelByte(double component) {
    // std::round rounds halves away from zero; the clamp happens on the rounded value so that an
    // extended-range component saturates instead of wrapping.
    return static_cast<int>(std::clamp(std::round(component * 255.0), 0.0, 255.0));
}

}  // namespace

std::optional<SRGBColor> colorFromHex(std::string_view text) {
    std::string_view digits = strings::trim(text);
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    std::string six(digits);
    if (six.size() == 3)
        six = {six[0], six[0], six[1], six[1], six[2], six[2]};
    // Only ASCII digits pass, so counting bytes here counts characters.
    if (six.size() != 6 || !std::all_of(six.begin(), six.end(), isHexDigit))
        return std::nullopt;
    std::uint32_t value = 0;
    std::from_chars(six.data(), six.data() + six.size(), value, 16);
    return SRGBColor{double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
                     double(value & 0xFF) / 255.0};
}

std::optional<std::string> hexString(const SRGBColor& color) {
    if (!std::isfinite(color.red) || !std::isfinite(color.green) || !std::isfinite(color.blue))
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (const double component : {color.red, color.green, color.blue}) {
        const int byte = channelByte(component);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace qv::app
