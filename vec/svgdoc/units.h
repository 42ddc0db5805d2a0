#pragma once
// Lengths with units, view boxes and their fitting into viewports.

#include <optional>
#include <string_view>
#include <vector>

#include "vec/svgdoc/geometry.h"

namespace qv::svgdoc {

struct Length {
    enum class Unit { none, px, pt, pc, mm, cm, in, em, ex, percent };
    double value = 0;
    Unit unit = Unit::none;
};

std::optional<Length> parseLength(std::string_view text);
// A list separated by spaces and/or commas; nullopt when any item is malformed.
std::optional<std::vector<Length>> parseLengthList(std::string_view text);

enum class Axis { x, y, diagonal };

// What relative units are resolved against.
struct LengthContext {
    double viewportWidth = 100;
    double viewportHeight = 100;
    double fontSize = 12;
    double dpi = 96;

    double resolve(const Length& length, Axis axis) const;
    // Parses and resolves; `fallback` when the text is missing or malformed.
    double resolve(std::optional<std::string_view> text, Axis axis, double fallback) const;
};

struct PreserveAspectRatio {
    enum class Align { none, xMinYMin, xMidYMin, xMaxYMin, xMinYMid, xMidYMid, xMaxYMid, xMinYMax, xMidYMax, xMaxYMax };
    Align align = Align::xMidYMid;
    bool slice = false;
};

PreserveAspectRatio parsePreserveAspectRatio(std::string_view text);
// Four numbers with positive width and height, or nullopt.
std::optional<Rect> parseViewBox(std::string_view text);
// Maps the view box onto a viewport at the origin of the given size.
Transform viewBoxTransform(const Rect& viewBox, const PreserveAspectRatio& par, double width, double height);

}  // namespace qv::svgdoc
