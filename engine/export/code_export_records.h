#pragma once
// The records the code exporters take and return, with their JSON forms. With
// nlohmann::ordered_json the keys keep the order of the tables below.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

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

template <>
struct RecordTable<SVGCodeExportOptions> {
    using R = SVGCodeExportOptions;
    static constexpr std::string_view name = "SVGCodeExportOptions";
    static constexpr auto members = std::tuple{
        field("iconGrid", &R::iconGrid),
        field("iconPadding", &R::iconPadding),
        field("currentColor", &R::currentColor),
        field("forwardRef", &R::forwardRef),
        field("emSizing", &R::emSizing),
    };
};

template <>
struct RecordTable<NativeExportCodeResponse> {
    using R = NativeExportCodeResponse;
    static constexpr std::string_view name = "NativeExportCodeResponse";
    static constexpr auto members = std::tuple{
        field("code", &R::code),
        field("filename", &R::filename),
    };
};

template <>
struct RecordTable<SVGIconInput> {
    using R = SVGIconInput;
    static constexpr std::string_view name = "SVGIconInput";
    static constexpr auto members = std::tuple{
        field("name", &R::name),
        field("svgText", &R::svgText),
    };
};

// Read as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const SVGCodeExportOptions& options);
void to_json(nlohmann::ordered_json& json, const SVGCodeExportOptions& options);
void from_json(const nlohmann::json& json, SVGCodeExportOptions& options);
void from_json(const nlohmann::ordered_json& json, SVGCodeExportOptions& options);
void to_json(nlohmann::json& json, const NativeExportCodeResponse& response);
void to_json(nlohmann::ordered_json& json, const NativeExportCodeResponse& response);
void from_json(const nlohmann::json& json, NativeExportCodeResponse& response);
void from_json(const nlohmann::ordered_json& json, NativeExportCodeResponse& response);
void to_json(nlohmann::json& json, const SVGIconInput& icon);
void to_json(nlohmann::ordered_json& json, const SVGIconInput& icon);
void from_json(const nlohmann::json& json, SVGIconInput& icon);
void from_json(const nlohmann::ordered_json& json, SVGIconInput& icon);

}  // namespace qv
