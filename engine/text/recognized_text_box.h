#pragma once
// One recognised line of lettering, as text recognition reports it and retyping and font
// matching read it.

#include <string>
#include <vector>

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

// Works with nlohmann::json and nlohmann::ordered_json (the latter keeps field order).
template <typename BasicJson>
void to_json(BasicJson& json, const RecognizedTextBox& box) {
    json = BasicJson::object();
    json["text"] = box.text;
    json["confidence"] = box.confidence;
    json["x"] = box.x;
    json["y"] = box.y;
    json["width"] = box.width;
    json["height"] = box.height;
    json["baseline_angle_degrees"] = box.baselineAngleDegrees;
    json["normalized_box"] = box.normalizedBox;
}

// Every key is required.
template <typename BasicJson>
void from_json(const BasicJson& json, RecognizedTextBox& box) {
    json.at("text").get_to(box.text);
    json.at("confidence").get_to(box.confidence);
    json.at("x").get_to(box.x);
    json.at("y").get_to(box.y);
    json.at("width").get_to(box.width);
    json.at("height").get_to(box.height);
    json.at("baseline_angle_degrees").get_to(box.baselineAngleDegrees);
    json.at("normalized_box").get_to(box.normalizedBox);
}

}  // namespace qv
