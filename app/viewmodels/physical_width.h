#pragma once
// The physical width a user types for DXF output and presets, read without the locale: the
// whole text, white space and line breaks around it aside, must be one decimal number (an
// exponent allowed) that is finite and greater than 0.

#include <optional>
#include <string_view>

namespace qv::app {

// "3.5", " 120 \n" and "1e2" give a width; "3,5", "2mm", "0", "-2", "inf", "nan" and "" none.
std::optional<double> physicalWidthFromText(std::string_view text);

}  // namespace qv::app
