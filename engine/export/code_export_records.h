#pragma once
// The records the code exporters take and return, with their JSON forms. The to_json and
// from_json templates work with nlohmann::json and nlohmann::ordered_json; with the latter
// the keys keep the field order below.

#include <optional>
#include <string>

namespace qv {

// What every code writer reads besides the SVG. The callers fill every field: there is no
// default that would stand for "what the user asked".
struct SVGCodeExportOptions {
    std::optional<double> iconGrid;  // refit the artwork into a square grid of this size, in user units
    double iconPadding = 0;          // margin inside the grid, in user units; read only with iconGrid
    bool currentColor = false;       // solid paints follow the surrounding text colour
    bool forwardRef = false;         // the React component forwards its ref to the svg element
    bool emSizing = false;           // the web root's width and height become 1em
    bool operator==(const SVGCodeExportOptions&) const = default;
};

// A code export's text and the file name it suggests, extension included.
struct NativeExportCodeResponse {
    std::string code;
    std::string filename;
    bool operator==(const NativeExportCodeResponse&) const = default;
};

// One icon of a sprite sheet: its name gives the symbol id.
struct SVGIconInput {
    std::string name;
    std::string svgText;
    bool operator==(const SVGIconInput&) const = default;
};

// "iconGrid" is left out when absent and may be missing or null when read; the other four
// keys are required.
template <typename BasicJson>
void to_json(BasicJson& json, const SVGCodeExportOptions& options) {
    json = BasicJson::object();
    if (options.iconGrid)
        json["iconGrid"] = *options.iconGrid;
    json["iconPadding"] = options.iconPadding;
    json["currentColor"] = options.currentColor;
    json["forwardRef"] = options.forwardRef;
    json["emSizing"] = options.emSizing;
}

template <typename BasicJson>
void from_json(const BasicJson& json, SVGCodeExportOptions& options) {
    const auto grid = json.find("iconGrid");
    options.iconGrid.reset();
    if (grid != json.end() && !grid->is_null())
        options.iconGrid = grid->template get<double>();
    json.at("iconPadding").get_to(options.iconPadding);
    json.at("currentColor").get_to(options.currentColor);
    json.at("forwardRef").get_to(options.forwardRef);
    json.at("emSizing").get_to(options.emSizing);
}

template <typename BasicJson>
void to_json(BasicJson& json, const NativeExportCodeResponse& response) {
    json = BasicJson::object();
    json["code"] = response.code;
    json["filename"] = response.filename;
}

template <typename BasicJson>
void from_json(const BasicJson& json, NativeExportCodeResponse& response) {
    json.at("code").get_to(response.code);
    json.at("filename").get_to(response.filename);
}

template <typename BasicJson>
void to_json(BasicJson& json, const SVGIconInput& icon) {
    json = BasicJson::object();
    json["name"] = icon.name;
    json["svgText"] = icon.svgText;
}

template <typename BasicJson>
void from_json(const BasicJson& json, SVGIconInput& icon) {
    json.at("name").get_to(icon.name);
    json.at("svgText").get_to(icon.svgText);
}

}  // namespace qv
