#pragma once

#include <cstdint>
#include <string>

namespace qv {

// What outlining did to a document.
struct TextOutlineResult {
    std::string svgText;                // the resulting document
    std::int64_t outlinedTextCount = 0;  // text elements replaced by outline groups, plus empty ones removed
    std::int64_t generatedPathCount = 0; // <path> elements written into the outline groups
    bool usedFerroxFallback = false;     // the document came from the vectorizer library's normaliser

    bool operator==(const TextOutlineResult&) const = default;
};

// Works with nlohmann::json and nlohmann::ordered_json (the latter keeps field order).
template <typename BasicJson>
void to_json(BasicJson& json, const TextOutlineResult& result) {
    json = BasicJson::object();
    json["svg_text"] = result.svgText;
    json["outlined_text_count"] = result.outlinedTextCount;
    json["generated_path_count"] = result.generatedPathCount;
    json["used_ferrox_fallback"] = result.usedFerroxFallback;
}

// Every key is required.
template <typename BasicJson>
void from_json(const BasicJson& json, TextOutlineResult& result) {
    json.at("svg_text").get_to(result.svgText);
    json.at("outlined_text_count").get_to(result.outlinedTextCount);
    json.at("generated_path_count").get_to(result.generatedPathCount);
    json.at("used_ferrox_fallback").get_to(result.usedFerroxFallback);
}

}  // namespace qv
