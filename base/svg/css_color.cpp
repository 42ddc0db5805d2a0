/*
 * Parses CSS colour text into byte channels plus an alpha. parseCSSColor trims the text, then
 * picks a branch by the first character and by whether a "(" appears. Hex goes to parseHex and
 * plain words go to the named-colour table. Functional forms go to parseArguments, whose
 * components become channels by the rgb rules or by the HSL conversion in hueToRgb. Any form not
 * recognised yields nullopt rather than a default colour.
 */
#include "base/svg/css_color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "base/svg/color_utils.h"
#include "base/svg/number_scanner.h"
#include "base/strings/strings.h"

namespace qv {

namespace {

std::optional<CSSColor> parseHex(std::string_view hex) {
    for (char c : hex) {
        if (hexDigitValue(c) < 0) return std::nullopt;
    }
    // A single digit is widened by multiplying by 17, so "f" gives 255 and "8" gives 136. Two
    // digits form a byte as high*16 + low.
    auto one = [&](std::size_t i) { return static_cast<std::uint8_t>(hexDigitValue(hex[i]) * 17); };
    auto two = [&](std::size_t i) { return static_cast<std::uint8_t>(hexDigitValue(hex[i]) * 16 + hexDigitValue(hex[i + 1])); };
    switch (hex.size()) {
        case 3: return CSSColor{one(0), one(1), one(2), 1.0};
        // Alpha becomes a fraction of 255: in "#0f08" the alpha digit 8 gives 136/255, about 0.53.
        case 4: return CSSColor{one(0), one(1), one(2), one(3) / 255.0};
        case 6: return CSSColor{two(0), two(2), two(4), 1.0};
        case 8: return CSSColor{two(0), two(2), two(4), two(6) / 255.0};
        default: return std::nullopt;
    }
}

struct Component {
    double value;
    bool percent;
};

// The arguments of a functional notation: numbers, optionally with "%" or an angle unit,
// separated by commas, spaces or a "/" before alpha.
std::optional<std::vector<Component>> parseArguments(std::string_view body) {
    std::vector<Component> out;
    NumberScanner in(body);
    while (true) {
        in.skipSeparators();
        // A "/" is stepped over where a component may start, so "0 255 0 / 50%" reads as four
        // components.
        if (in.peek() == '/') {
            in.advance();
            in.skipSpaces();
        }
        if (in.atEnd()) break;
        auto n = in.number();
        if (!n) return std::nullopt;
        Component c{*n, false};
        if (in.peek() == '%') {
            c.percent = true;
            in.advance();
        } else if (in.rest().starts_with("deg")) {
            for (int i = 0; i < 3; ++i) in.advance();
        }
        out.push_back(c);
    }
    return out;
}

// Rounds before clamping: 127.5 gives 128, 300 gives 255 and -4 gives 0.
std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

double alphaOf(const std::vector<Component>& args) {
    // Only the fourth component is alpha. A percentage is divided by 100, so "50%" gives 0.5, and
    // the result is clamped to 0..1.
    if (args.size() < 4) return 1.0;
    const double a = args[3].percent ? args[3].value / 100 : args[3].value;
    return std::clamp(a, 0.0, 1.0);
}

double hueToRgb(double p, double q, double t) {
    // Callers pass h ± 1/3, so t is wrapped back into 0..1 before the piecewise ramp is chosen.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

std::optional<CSSColor> parseCSSColor(std::string_view text) {
    text = trimSpaces(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return parseHex(text.substr(1));
    // Only the hex branch sees the original case. From here on, names and function names match in
    // any case.
    const std::string lower = strings::toLower(text);
    if (lower == "transparent") return CSSColor{0, 0, 0, 0};
    const auto open = lower.find('(');
    if (open == std::string::npos) {
        const auto& named = ColorUtils::cssNamedColors();
        const auto it = named.find(lower);
        if (it == named.end()) return std::nullopt;
        return CSSColor{clampByte(it->second.red), clampByte(it->second.green), clampByte(it->second.blue), 1.0};
    }
    // The closing parenthesis must be the last character. The body is the lower.size() - open - 2
    // characters between it and the "(".
    if (lower.back() != ')') return std::nullopt;
    const std::string name(trimSpaces(std::string_view(lower).substr(0, open)));
    const auto args = parseArguments(std::string_view(lower).substr(open + 1, lower.size() - open - 2));
    // Only three or four components are allowed: "rgb(1 2)" and five-value lists give nullopt.
    if (!args || args->size() < 3 || args->size() > 4) return std::nullopt;
    const auto& a = *args;
    if (name == "rgb" || name == "rgba") {
        // A percentage is scaled by 2.55: "50%" gives 127.5, which rounds to 128.
        auto channel = [](const Component& c) { return clampByte(c.percent ? c.value * 2.55 : c.value); };
        return CSSColor{channel(a[0]), channel(a[1]), channel(a[2]), alphaOf(a)};
    }
    if (name == "hsl" || name == "hsla") {
        // Applying fmod twice lands negative hues in 0..360: -120 becomes 240, then 2/3.
        // Saturation and lightness are read as percentages whether or not they carry "%".
        const double h = std::fmod(std::fmod(a[0].value, 360.0) + 360.0, 360.0) / 360.0;
        const double s = std::clamp(a[1].value / 100.0, 0.0, 1.0);
        const double l = std::clamp(a[2].value / 100.0, 0.0, 1.0);
        // For hsl(120, 100%, 50%): h = 1/3 and q = 1, p = 0. Red (t = 2/3) gives p = 0, green (t =
        // 1/3) gives q = 255, and blue (t = 0) gives 0, so the result is (0, 255, 0).
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        return CSSColor{clampByte(hueToRgb(p, q, h + 1.0 / 3) * 255), clampByte(hueToRgb(p, q, h) * 255),
                     clampByte(hueToRgb(p, q, h - 1.0 / 3) * 255), alphaOf(a)};
    }
    // Any other function name gives nullopt.
    return std::nullopt;
}

}  // namespace qv
