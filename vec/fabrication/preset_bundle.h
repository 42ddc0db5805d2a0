#pragma once
// The frame the five machine and print presets share: the registry, the bundle every preset
// returns, and the operations they have in common (reading the SVG, resolving units, colour
// specifications, the bundle's JSON files and its archive).
//
// A preset takes the SVG text and the whole PresetSpec, and returns a complete bundle with its
// archive or throws FabricationError with its one message; it never returns part of a bundle.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vec/fabrication/audit.h"
#include "vec/fabrication/bundle_zip.h"
#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/pantone_match.h"
#include "vec/fabrication/preset_spec.h"
#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

struct PresetInfo {
    std::string id;
    std::string name;
    std::string category;
    std::string summary;
    double default_width = 0;
    std::string default_units;
    std::vector<std::string> outputs;  // as shown to people; "plates/*.svg" stands for several files
};

// The five presets, always the same rows in the same order.
const std::vector<PresetInfo>& presets_list();

struct PresetColorSpec {
    std::string hex;  // "#rrggbb"
    std::array<double, 4> cmyk{};
    PantoneMatch pantone_pms;
    std::string role;
};

struct PresetBundle {
    std::string preset_id;
    std::string preset_name;
    std::string preview_svg;
    FabricationAudit audit;
    std::vector<std::string> warnings;
    std::vector<std::string> files;  // archive order
    std::vector<PresetColorSpec> color_specs;
    nlohmann::json metadata;  // an object; its keys iterate in ascending byte order
    std::vector<uint8_t> archive;  // ZIP of `files`, not part of the bundle's JSON
};

// The normalised tree with its canvas; "SVG parse failed: ..." when the text is rejected.
struct PresetDocument {
    ReadDocument document;
    CanvasSize canvas;
};
PresetDocument presets_parse_svg(std::string_view svg_text, bool include_text);

// "in" or "mm": inch spellings and "mm" are taken, anything else falls back to "mm" when the
// fallback starts with "mm" (either case) and to "in" otherwise.
std::string presets_resolve_units(std::string_view units, std::string_view fallback);

// The requested width when it is usable: present, finite and above 0.
std::optional<double> presets_usable_width(const std::optional<double>& physical_width);

// The requested width in millimetres (units resolved with the fallback "mm"), or `fallback_mm`
// when the request names no usable width.
double presets_width_mm(const PresetSpec& spec, double fallback_mm);

// The request's colour limit, or `fallback` when it names none, kept within 1 to `most`.
std::size_t presets_colour_limit(const PresetSpec& spec, std::size_t fallback, std::size_t most);

// Every shape's path closed and every fill made opaque: what a cutter or a press reads.
void presets_close_and_make_opaque(ShapeList& shapes);

// One entry per RGB triple in first-seen order, fill before stroke; opacity plays no part.
std::vector<PresetColorSpec> presets_build_color_specs(const ShapeList& shapes, std::string_view role);

// The four numbers as a JSON array, each non-finite one as null.
nlohmann::json preset_color_cmyk_to_json(const std::array<double, 4>& cmyk);

// The form every JSON file of a bundle takes: two spaces per level, one member or element
// per line, no line break at the end.
std::string presets_json_file(const nlohmann::json& value);
std::string presets_json_file(const nlohmann::ordered_json& value);

// Sets the bundle's file names and archive from `files`, in this order.
void presets_pack_bundle(PresetBundle& bundle, const std::vector<PresetFile>& files);

}  // namespace qv::fabrication
