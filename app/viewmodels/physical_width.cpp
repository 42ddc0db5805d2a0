/*
 * Parses a typed physical width without the locale via std::from_chars on the trimmed text. It
 * accepts the value only when every remaining character is consumed and the number is finite and
 * positive.
 */
#include "app/viewmodels/physical_width.h"

#include <charconv>
#include <cmath>

#include "base/strings/strings.h"

namespace qv::app {

std::optional<double> physicalWidthFromText(std::string_view text) {
    const std::string_view number = strings::trim(text);
    double width = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), width);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(width) ||
        width <= 0)
        return std::nullopt;
    return width;
}

}  // namespace qv::app
