/*
 * Declares the plain records an inspection yields and a RecordTable for each that names its JSON
 * keys member by member. A result owns vectors of layers, colour entries and text nodes. Each
 * record gets to_json and from_json overloads for both nlohmann::json and nlohmann::ordered_json.
 */
#pragma once
// The summary of an SVG document that inspection produces, with its JSON form
// (snake_case keys; absent optional fields are left out, never written as null). With
// nlohmann::ordered_json the keys keep the order of the tables below.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

// elementCount starts at 1, the same floor the inspector applies to groups. sampleColor stays
// empty when no colour was found on the group or its descendants.
struct SVGLayerInfo {
    std::string id;
    std::int64_t elementCount = 1;
    bool visible = true;
    std::optional<std::string> sampleColor;
    bool operator==(const SVGLayerInfo&) const = default;
};

// count is the number of shape or stop references to this colour. id() exposes the hex as the
// entry's identity.
struct SVGColorEntry {
    std::string hex;
    std::int64_t count = 0;
    const std::string& id() const { return hex; }
    bool operator==(const SVGColorEntry&) const = default;
};

// idKey returns index rather than id, because id is optional and can repeat. The index is the
// text's position among inspected texts.
struct SVGTextNodeInfo {
    std::int64_t index = 0;
    std::optional<std::string> id;
    std::string content;
    std::optional<std::string> x;
    std::optional<std::string> y;
    std::optional<std::string> fontSize;
    std::optional<std::string> fontFamily;
    std::optional<std::string> fontWeight;
    std::vector<std::string> fontCandidates;
    bool hasRetypeBackup = false;
    // Unique within one result, since the inspector assigns indexes 0, 1, 2 … as texts are
    // recorded.
    std::int64_t idKey() const { return index; }
    bool operator==(const SVGTextNodeInfo&) const = default;
};

// width and height are strings because they may be raw attribute text with units. colors is
// ordered by descending count, ties by first appearance.
struct SVGInspectionResult {
    std::string width;
    std::string height;
    // Always four space-separated numbers with two decimals, for example "0.00 0.00 24.00 24.00".
    std::string viewBox;
    std::int64_t byteSize = 0;
    std::int64_t elementCount = 0;
    std::vector<SVGLayerInfo> layers;
    std::vector<SVGColorEntry> colors;
    std::vector<SVGTextNodeInfo> texts;
    bool operator==(const SVGInspectionResult&) const = default;
};

template <>
struct RecordTable<SVGLayerInfo> {
    using R = SVGLayerInfo;
    static constexpr std::string_view name = "SVGLayerInfo";
    static constexpr auto members = std::tuple{
        field("id", &R::id),
        field("element_count", &R::elementCount),
        field("visible", &R::visible),
        field("sample_color", &R::sampleColor),
    };
};

template <>
struct RecordTable<SVGColorEntry> {
    using R = SVGColorEntry;
    static constexpr std::string_view name = "SVGColorEntry";
    static constexpr auto members = std::tuple{
        field("hex", &R::hex),
        field("count", &R::count),
    };
};

template <>
struct RecordTable<SVGTextNodeInfo> {
    using R = SVGTextNodeInfo;
    static constexpr std::string_view name = "SVGTextNodeInfo";
    // The JSON keys are snake_case while the C++ members are camelCase. For example, fontSize is
    // written as font_size.
    static constexpr auto members = std::tuple{
        field("index", &R::index),
        field("id", &R::id),
        field("content", &R::content),
        field("x", &R::x),
        field("y", &R::y),
        field("font_size", &R::fontSize),
        field("font_family", &R::fontFamily),
        field("font_weight", &R::fontWeight),
        withDefault("font_candidates", &R::fontCandidates),
        withDefault("has_retype_backup", &R::hasRetypeBackup),
    };
};

template <>
struct RecordTable<SVGInspectionResult> {
    using R = SVGInspectionResult;
    static constexpr std::string_view name = "SVGInspectionResult";
    // layers, colors and texts are written as arrays of the nested records through their own
    // tables.
    static constexpr auto members = std::tuple{
        field("width", &R::width),
        field("height", &R::height),
        field("view_box", &R::viewBox),
        field("byte_size", &R::byteSize),
        field("element_count", &R::elementCount),
        field("layers", &R::layers),
        field("colors", &R::colors),
        field("texts", &R::texts),
    };
};

// Read as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const SVGLayerInfo& layer);
void to_json(nlohmann::ordered_json& json, const SVGLayerInfo& layer);
void from_json(const nlohmann::json& json, SVGLayerInfo& layer);
void from_json(const nlohmann::ordered_json& json, SVGLayerInfo& layer);
void to_json(nlohmann::json& json, const SVGColorEntry& color);
void to_json(nlohmann::ordered_json& json, const SVGColorEntry& color);
void from_json(const nlohmann::json& json, SVGColorEntry& color);
void from_json(const nlohmann::ordered_json& json, SVGColorEntry& color);
void to_json(nlohmann::json& json, const SVGTextNodeInfo& text);
void to_json(nlohmann::ordered_json& json, const SVGTextNodeInfo& text);
void from_json(const nlohmann::json& json, SVGTextNodeInfo& text);
void from_json(const nlohmann::ordered_json& json, SVGTextNodeInfo& text);
void to_json(nlohmann::json& json, const SVGInspectionResult& result);
void to_json(nlohmann::ordered_json& json, const SVGInspectionResult& result);
void from_json(const nlohmann::json& json, SVGInspectionResult& result);
void from_json(const nlohmann::ordered_json& json, SVGInspectionResult& result);

} // namespace qv
