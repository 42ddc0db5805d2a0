#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

// What outlining did to a document.
struct TextOutlineResult {
    std::string svgText;                // the resulting document
    std::int64_t outlinedTextCount = 0;  // text elements replaced by outline groups, plus empty ones removed
    std::int64_t generatedPathCount = 0; // <path> elements written into the outline groups
    bool usedFerroxFallback = false;     // the document came from the vectorizer library's normaliser

    bool operator==(const TextOutlineResult&) const = default;
};

template <>
struct RecordTable<TextOutlineResult> {
    using R = TextOutlineResult;
    static constexpr std::string_view name = "TextOutlineResult";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("outlined_text_count", &R::outlinedTextCount),
        field("generated_path_count", &R::generatedPathCount),
        field("used_ferrox_fallback", &R::usedFerroxFallback),
    };
};

// With nlohmann::ordered_json the keys keep the table's order; read as the JSON library
// converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const TextOutlineResult& result);
void to_json(nlohmann::ordered_json& json, const TextOutlineResult& result);
void from_json(const nlohmann::json& json, TextOutlineResult& result);
void from_json(const nlohmann::ordered_json& json, TextOutlineResult& result);

}  // namespace qv
