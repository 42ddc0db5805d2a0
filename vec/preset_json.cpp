/*
 * Converts preset records to ordered JSON, so members come out in the order written here. A bundle
 * carries its audit, warnings, files, color specs and metadata, and each color spec carries a
 * nested Pantone match. A preset list carries one summary per preset. Every cmyk member goes
 * through preset_color_cmyk_to_json.
 */
#include "vec/preset_json.h"

#include "vec/fabrication/audit.h"

namespace qv::vec {
namespace {

using nlohmann::ordered_json;

ordered_json pantone_record(const fabrication::PantoneMatch& match) {
    return {{"code", match.code},
            {"name", match.name},
            {"hex", match.hex},
            {"cmyk", fabrication::preset_color_cmyk_to_json(match.cmyk)},
            {"delta_e", match.delta_e},
            {"note", match.note}};
}

ordered_json color_spec_record(const fabrication::PresetColorSpec& spec) {
    return {{"hex", spec.hex},
            {"cmyk", fabrication::preset_color_cmyk_to_json(spec.cmyk)},
            {"pantone_pms", pantone_record(spec.pantone_pms)},
            {"role", spec.role}};
}

}  // namespace

ordered_json preset_bundle_to_json(const fabrication::PresetBundle& bundle) {
    // The array starts empty, so a bundle without color specs gives [] rather than null.
    ordered_json specs = ordered_json::array();
    for (const auto& spec : bundle.color_specs) specs.push_back(color_spec_record(spec));
    // the metadata's own map keeps its keys in byte order, and the conversion keeps that order
    const ordered_json metadata = bundle.metadata.is_null() ? ordered_json::object() : ordered_json(bundle.metadata);
    return {{"preset_id", bundle.preset_id},
            {"preset_name", bundle.preset_name},
            {"preview_svg", bundle.preview_svg},
            {"audit", fabrication::fabrication_audit_to_json(bundle.audit)},
            {"warnings", bundle.warnings},
            {"files", bundle.files},
            {"color_specs", specs},
            {"metadata", metadata}};
}

ordered_json preset_list_to_json(const std::vector<fabrication::PresetInfo>& presets) {
    // Starts as an empty array, so no presets gives [].
    ordered_json list = ordered_json::array();
    for (const auto& preset : presets)
        list.push_back({{"id", preset.id},
                        {"name", preset.name},
                        {"category", preset.category},
                        {"summary", preset.summary},
                        {"default_width", preset.default_width},
                        {"default_units", preset.default_units},
                        {"outputs", preset.outputs}});
    return list;
}

}  // namespace qv::vec
