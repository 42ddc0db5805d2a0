#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

// A rectangle on the canvas in fractions of the image's width and height (0 at the left and
// top, 1 at the right and bottom). The fields are free; clamped() gives the in-range form.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Cut to the unit square; a part left of or above the canvas is lost, not shifted in.
    NormalizedRect clamped() const;
    // The clamped rectangle is wider and taller than 0.001.
    bool isValidRegion() const;
    // The clamped rectangle grown by `margin` on every side, cut to the canvas again.
    NormalizedRect expanded(double margin) const;

    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

template <>
struct RecordTable<NormalizedRect> {
    using R = NormalizedRect;
    static constexpr std::string_view name = "NormalizedRect";
    static constexpr auto members = std::tuple{
        field("x", &R::x),
        field("y", &R::y),
        field("width", &R::width),
        field("height", &R::height),
    };
};

// All four keys are required when read, as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const NormalizedRect& rect);
void from_json(const nlohmann::json& json, NormalizedRect& rect);

}  // namespace qv
