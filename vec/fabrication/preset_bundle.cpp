/*
 * Helpers for preset output. They read an SVG together with its canvas size, resolve units, width
 * and colour limit from a PresetSpec, and close paths while making fills opaque. They also list
 * each distinct colour with CMYK and its Pantone match, serialise JSON, and pack files into a zip
 * bundle.
 */
#include "vec/fabrication/preset_bundle.h"

#include <algorithm>
#include <cmath>

#include "base/strings/strings.h"
#include "vec/fabrication/colour_science.h"
#include "vec/fabrication/path_closing.h"
#include "vec/fabrication/shape_writer.h"

namespace qv::fabrication {
namespace {

// Case-insensitive, so "MM" and "millimetres" both count.
bool starts_with_mm(std::string_view text) {
    auto is_m = [](char c) { return c == 'm' || c == 'M'; };
    return text.size() >= 2 && is_m(text[0]) && is_m(text[1]);
}

// Indented by 2; nlohmann errors during dump become FabricationError.
template <class Json>
std::string json_file(const Json& value) {
    try {
        return value.dump(2);
    } catch (const nlohmann::json::exception& error) {
        throw FabricationError(error.what());
    }
}

}  // namespace

PresetDocument presets_parse_svg(std::string_view svg_text, bool include_text) {
    PresetDocument parsed{read_tree_or_fail(svg_text, include_text), {}};
    // The canvas is taken from the tree just read.
    parsed.canvas = canvas_size(parsed.document.tree);
    return parsed;
}

// Example: "cm" with fallback "in" gives "in"; "" with fallback "mm" gives "mm".
std::string presets_resolve_units(std::string_view units, std::string_view fallback) {
    const std::string folded = strings::toLower(strings::trim(units));
    if (folded == "in" || folded == "inch" || folded == "inches") return "in";
    if (folded == "mm") return "mm";
    return starts_with_mm(fallback) ? "mm" : "in";
}

std::optional<double> presets_usable_width(const std::optional<double>& physical_width) {
    // Rejects absent, NaN, infinite, zero and negative widths.
    if (physical_width && std::isfinite(*physical_width) && *physical_width > 0) return physical_width;
    return std::nullopt;
}

double presets_width_mm(const PresetSpec& spec, double fallback_mm) {
    const auto width = presets_usable_width(spec.physical_width);
    if (!width) return fallback_mm;
    // Example: 2 in gives 50.8 mm; units that do not resolve count as mm.
    return presets_resolve_units(spec.units, "mm") == "in" ? *width * 25.4 : *width;
}

std::size_t presets_colour_limit(const PresetSpec& spec, std::size_t fallback, std::size_t most) {
    // An absent max_colors takes the fallback, and the clamp runs in uint64_t.
    return static_cast<std::size_t>(std::clamp<uint64_t>(spec.max_colors.value_or(fallback), 1, most));
}

void presets_close_and_make_opaque(ShapeList& shapes) {
    for (auto& shape : shapes) {
        shape.path = geometry_close_open_paths(shape.path).path;
        // Only fill opacity is forced; strokes keep theirs.
        if (shape.fill) shape.fill->opacity = 1;
    }
}

std::vector<PresetColorSpec> presets_build_color_specs(const ShapeList& shapes, std::string_view role) {
    std::vector<PresetColorSpec> specs;
    std::vector<RGB> seen;
    auto add = [&](RGB color) {
        // Each colour appears once, in first-seen order, with a fill before its shape's stroke;
        // every entry triggers a Pantone search.
        for (const RGB& known : seen)
            if (known == color) return;
        seen.push_back(color);
        specs.push_back({geometry_color_hex(color), rgb_to_cmyk(color), pantone_match_hex(color), std::string(role)});
    };
    for (const auto& shape : shapes) {
        if (shape.fill) add(shape.fill->color);
        if (shape.stroke) add(shape.stroke->color);
    }
    return specs;
}

nlohmann::json preset_color_cmyk_to_json(const std::array<double, 4>& cmyk) {
    nlohmann::json array = nlohmann::json::array();
    // NaN and infinities become null, since JSON has no number for them.
    for (double value : cmyk) array.push_back(std::isfinite(value) ? nlohmann::json(value) : nlohmann::json());
    return array;
}

std::string presets_json_file(const nlohmann::json& value) { return json_file(value); }
std::string presets_json_file(const nlohmann::ordered_json& value) { return json_file(value); }

void presets_pack_bundle(PresetBundle& bundle, const std::vector<PresetFile>& files) {
    // The archive is built first; the name list is replaced, in the files' order.
    bundle.archive = presets_build_zip(files);
    bundle.files.clear();
    for (const auto& file : files) bundle.files.push_back(file.name);
}

}  // namespace qv::fabrication
