#pragma once
// One recognised line of lettering, as text recognition reports it and retyping and font
// matching read it.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

struct RecognizedTextBox {
    std::string text;                   // trimmed, never empty
    double confidence = 0;              // 0..1
    double x = 0;                       // left edge in pixels, >= 0
    double y = 0;                       // top edge in pixels from the top of the image, >= 0
    double width = 1;                   // pixels, at least 1
    double height = 1;                  // pixels, at least 1
    double baselineAngleDegrees = 0;    // top-left pixel frame: positive when the baseline falls to the right
    std::vector<double> normalizedBox;  // x, y, width, height as fractions of the image, origin bottom left

    bool operator==(const RecognizedTextBox&) const = default;
};

template <>
struct RecordTable<RecognizedTextBox> {
    using R = RecognizedTextBox;
    static constexpr std::string_view name = "RecognizedTextBox";
    static constexpr auto members = std::tuple{
        field("text", &R::text),
        field("confidence", &R::confidence),
        field("x", &R::x),
        field("y", &R::y),
        field("width", &R::width),
        field("height", &R::height),
        field("baseline_angle_degrees", &R::baselineAngleDegrees),
        field("normalized_box", &R::normalizedBox),
    };
};

// With nlohmann::ordered_json the keys keep the table's order; read as the JSON library
// converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const RecognizedTextBox& box);
void to_json(nlohmann::ordered_json& json, const RecognizedTextBox& box);
void from_json(const nlohmann::json& json, RecognizedTextBox& box);
void from_json(const nlohmann::ordered_json& json, RecognizedTextBox& box);

}  // namespace qv
