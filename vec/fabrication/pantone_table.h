#pragma once
// The Pantone Coated reference table, parsed once from the embedded pantone_coated.json.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vec/fabrication/colour_science.h"

namespace qv::fabrication {

// The embedded JSON text: "[", one row per line, "]".
extern const std::string_view kPantoneCoatedJson;

struct RawPantoneEntry {
    std::string code;
    std::string name;
    std::string hex;
    std::array<double, 4> cmyk{};
};

struct PantoneEntry {
    std::string code;
    std::string name;
    std::string hex;  // "#" and six lower-case digits
    Lab lab;
    std::array<double, 4> cmyk{};
    RGB rgb;
};

// Nothing when the hex is not six hexadecimal digits, with or without "#".
std::optional<PantoneEntry> pantone_parse_entry(const RawPantoneEntry& raw);

// Built on first use; throws std::logic_error when the embedded text does not parse.
const std::vector<PantoneEntry>& pantone_table();

}  // namespace qv::fabrication
