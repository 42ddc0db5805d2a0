#pragma once
// The summary of an SVG document that inspection produces, with its JSON form
// (snake_case keys; absent optional fields are left out, never written as null).
// The to_json/from_json templates work with nlohmann::json and nlohmann::ordered_json;
// with the latter the keys keep the field order below.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

struct SVGLayerInfo {
    std::string id;
    std::int64_t elementCount = 1;
    bool visible = true;
    std::optional<std::string> sampleColor;
    bool operator==(const SVGLayerInfo&) const = default;
};

struct SVGColorEntry {
    std::string hex;
    std::int64_t count = 0;
    const std::string& id() const { return hex; }
    bool operator==(const SVGColorEntry&) const = default;
};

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
    std::int64_t idKey() const { return index; }
    bool operator==(const SVGTextNodeInfo&) const = default;
};

struct SVGInspectionResult {
    std::string width;
    std::string height;
    std::string viewBox;
    std::int64_t byteSize = 0;
    std::int64_t elementCount = 0;
    std::vector<SVGLayerInfo> layers;
    std::vector<SVGColorEntry> colors;
    std::vector<SVGTextNodeInfo> texts;
    bool operator==(const SVGInspectionResult&) const = default;
};

namespace inspection_json {
template <typename BasicJson>
void putOptional(BasicJson& json, const char* key, const std::optional<std::string>& value) {
    if (value) json[key] = *value;
}
template <typename BasicJson>
void getOptional(const BasicJson& json, const char* key, std::optional<std::string>& value) {
    auto found = json.find(key);
    if (found != json.end()) {
        value = found->template get<std::string>();
    } else {
        value.reset();
    }
}
} // namespace inspection_json

template <typename BasicJson>
void to_json(BasicJson& json, const SVGLayerInfo& layer) {
    json = BasicJson::object();
    json["id"] = layer.id;
    json["element_count"] = layer.elementCount;
    json["visible"] = layer.visible;
    inspection_json::putOptional(json, "sample_color", layer.sampleColor);
}

template <typename BasicJson>
void from_json(const BasicJson& json, SVGLayerInfo& layer) {
    json.at("id").get_to(layer.id);
    json.at("element_count").get_to(layer.elementCount);
    json.at("visible").get_to(layer.visible);
    inspection_json::getOptional(json, "sample_color", layer.sampleColor);
}

template <typename BasicJson>
void to_json(BasicJson& json, const SVGColorEntry& color) {
    json = BasicJson::object();
    json["hex"] = color.hex;
    json["count"] = color.count;
}

template <typename BasicJson>
void from_json(const BasicJson& json, SVGColorEntry& color) {
    json.at("hex").get_to(color.hex);
    json.at("count").get_to(color.count);
}

template <typename BasicJson>
void to_json(BasicJson& json, const SVGTextNodeInfo& text) {
    json = BasicJson::object();
    json["index"] = text.index;
    inspection_json::putOptional(json, "id", text.id);
    json["content"] = text.content;
    inspection_json::putOptional(json, "x", text.x);
    inspection_json::putOptional(json, "y", text.y);
    inspection_json::putOptional(json, "font_size", text.fontSize);
    inspection_json::putOptional(json, "font_family", text.fontFamily);
    inspection_json::putOptional(json, "font_weight", text.fontWeight);
    json["font_candidates"] = text.fontCandidates;
    json["has_retype_backup"] = text.hasRetypeBackup;
}

template <typename BasicJson>
void from_json(const BasicJson& json, SVGTextNodeInfo& text) {
    json.at("index").get_to(text.index);
    json.at("content").get_to(text.content);
    inspection_json::getOptional(json, "id", text.id);
    inspection_json::getOptional(json, "x", text.x);
    inspection_json::getOptional(json, "y", text.y);
    inspection_json::getOptional(json, "font_size", text.fontSize);
    inspection_json::getOptional(json, "font_family", text.fontFamily);
    inspection_json::getOptional(json, "font_weight", text.fontWeight);
    auto candidates = json.find("font_candidates");
    text.fontCandidates =
        candidates != json.end() ? candidates->template get<std::vector<std::string>>() : std::vector<std::string>{};
    auto backup = json.find("has_retype_backup");
    text.hasRetypeBackup = backup != json.end() && backup->template get<bool>();
}

template <typename BasicJson>
void to_json(BasicJson& json, const SVGInspectionResult& result) {
    json = BasicJson::object();
    json["width"] = result.width;
    json["height"] = result.height;
    json["view_box"] = result.viewBox;
    json["byte_size"] = result.byteSize;
    json["element_count"] = result.elementCount;
    json["layers"] = result.layers;
    json["colors"] = result.colors;
    json["texts"] = result.texts;
}

template <typename BasicJson>
void from_json(const BasicJson& json, SVGInspectionResult& result) {
    json.at("width").get_to(result.width);
    json.at("height").get_to(result.height);
    json.at("view_box").get_to(result.viewBox);
    json.at("byte_size").get_to(result.byteSize);
    json.at("element_count").get_to(result.elementCount);
    json.at("layers").get_to(result.layers);
    json.at("colors").get_to(result.colors);
    json.at("texts").get_to(result.texts);
}

} // namespace qv
