/*
 * Reads view boxes and colour text into RGB triples and hex strings. normalizeHex and hexToRGB
 * check the digits themselves. parseSolidColor filters out paint keywords and passes the rest to
 * parseCSSColor, dropping its alpha. rgbToHex writes clamped channels back as lower-case hex.
 */
#include "base/svg/color_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/svg/css_color.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"

namespace qv::ColorUtils {

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int clampChannel(int value) { return std::clamp(value, 0, 255); }

} // namespace

ViewBox parseViewBox(const XMLElement& root) {
    // The fallback is returned for a missing attribute, a list that does not parse, a count other
    // than four, or a width or height that is not positive.
    const ViewBox fallback{0, 0, 1024, 1024};
    auto value = root.attribute("viewBox");
    if (!value) return fallback;
    const auto parsed = svgtext::parseListNumbers(*value);
    if (!parsed || parsed->size() != 4) return fallback;
    const std::vector<double>& numbers = *parsed;
    // The tests are negated comparisons, so a NaN width or height also fails and takes the
    // fallback.
    if (!(numbers[2] > 0) || !(numbers[3] > 0)) return fallback;
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<std::string> normalizeHex(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view trimmed = strings::trim(*text);
    if (trimmed.empty() || trimmed[0] != '#') return std::nullopt;
    std::string_view digits = trimmed.substr(1);
    if ((digits.size() != 3 && digits.size() != 6) || !std::all_of(digits.begin(), digits.end(), isHexDigit)) {
        return std::nullopt;
    }
    std::string lower = strings::toLower(digits);
    std::string result = "#";
    if (lower.size() == 3) {
        // Each short digit is doubled: "#AbC" is lowered to "abc" and becomes "#aabbcc".
        for (char c : lower) result.append(2, c);
    } else {
        result += lower;
    }
    return result;
}

RGB hexToRGB(std::string_view text) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), isHexDigit)) return {};
    unsigned value = 0;
    // The six digits were checked above, so the value fits in 24 bits. For example, "ff8000" gives
    // 0xff8000, which is (255, 128, 0).
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff)};
}

std::string rgbToHex(int red, int green, int blue) {
    // Eight bytes hold "#", six digits and the terminator. Clamping keeps each channel to two hex
    // digits, so the output is never cut.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", clampChannel(red), clampChannel(green), clampChannel(blue));
    return buffer;
}

std::optional<RGB> parseSolidColor(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view trimmed = strings::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    std::string lower = strings::toLower(trimmed);
    // The keywords are compared after lowering, so "currentColor" and "URL(#g)" are caught too.
    if (lower == "none" || lower == "transparent" || lower == "currentcolor" || lower == "inherit" ||
        lower.starts_with("url(")) {
        return std::nullopt;
    }
    // Alpha is not part of a solid colour: "#0f08" and "rgb(0 255 0 / 50%)" are green.
    const auto color = parseCSSColor(trimmed);
    if (!color) return std::nullopt;
    return RGB{color->red, color->green, color->blue};
}

} // namespace qv::ColorUtils
