#pragma once
// Colour and view-box reading shared by the SVG toolkit and its callers.
// Normalised hex text is "#" followed by six lower-case hexadecimal digits.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/svg/xml_document.h"

namespace qv {

struct RGB {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const RGB&) const = default;
};

// Minimum x, minimum y, width, height; also used for plain rectangles.
struct ViewBox {
    double minX = 0;
    double minY = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ViewBox&) const = default;
};

namespace ColorUtils {

// The 148 named colours of CSS Color 4, lower-case keys.
const std::map<std::string, RGB, std::less<>>& cssNamedColors();

// The root's viewBox when it holds exactly four finite numbers with positive width
// and height; otherwise (0, 0, 1024, 1024).
ViewBox parseViewBox(const XMLElement& root);

// "#abc" or "#aabbcc" in either case, blanks around allowed -> "#aabbcc"; otherwise none.
std::optional<std::string> normalizeHex(std::optional<std::string_view> text);
// Six hex digits with an optional "#" -> the triple; anything else -> (0, 0, 0).
RGB hexToRGB(std::string_view text);
// Components clamped to 0..255.
std::string rgbToHex(int red, int green, int blue);
inline std::string rgbToHex(const RGB& color) { return rgbToHex(color.red, color.green, color.blue); }
// Every CSS colour form (css_color.h) without its alpha; none for paints that are not one solid
// colour ("none", "transparent", "currentColor", "inherit", url() references).
std::optional<RGB> parseSolidColor(std::optional<std::string_view> text);

} // namespace ColorUtils
} // namespace qv
