#pragma once
// The nearest Pantone Coated reference of a colour, and a shape list reduced to a few inks.

#include <array>
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

struct PantoneMatch {
    std::string code;
    std::string name;
    std::string hex;
    std::array<double, 4> cmyk{};
    double delta_e = 0;  // CIEDE2000, 2 decimals
    std::string note;
};

// An exact RGB match wins at once with distance 0; otherwise the smallest CIEDE2000, the
// earlier row on ties.
PantoneMatch pantone_match_hex(RGB color);

// Members in ascending key order: cmyk, code, delta_e, hex, name, note.
nlohmann::ordered_json pantone_match_to_json_value(const PantoneMatch& match);

// Recolours fills and strokes so that at most `limit` (at least 1) colours remain: the
// heaviest colour first, then each time the one farthest from those chosen, weighted by
// the square root of its painted area; every colour then takes its nearest chosen one.
void pantone_reduce_palette(ShapeList& shapes, std::size_t limit);

}  // namespace qv::fabrication
