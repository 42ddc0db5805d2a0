/*
 * Builds each option record the library reads. Each one starts from the record's defaults, given
 * by default construction or by the DXF and preset default functions. It lists every member's JSON
 * key with a pointer into the record, and lets read_option_record overwrite the members the text
 * contains. The record name passed along appears in type faults of the whole text.
 */
#include "vec/option_records.h"

#include "vec/option_reader.h"

namespace qv::vec {

fabrication::FabricationOptions read_fabrication_options(std::optional<std::string_view> options_json) {
    fabrication::FabricationOptions o;
    // The pointers refer to o, which is returned by value once reading ends. The keys are the JSON
    // names callers must use.
    const OptionMember members[] = {
        {"close_open_paths", &o.close_open_paths},   {"simplify_tolerance", &o.simplify_tolerance},
        {"strip_background", &o.strip_background},   {"expand_strokes", &o.expand_strokes},
        {"weld_same_color", &o.weld_same_color},     {"knockout_overlaps", &o.knockout_overlaps},
        {"normalize_viewbox", &o.normalize_viewbox}, {"outline_text", &o.outline_text},
    };
    read_option_record(options_json, "struct FabricationOptions", members);
    return o;
}

fabrication::DXFExportOptions read_dxf_options(std::optional<std::string_view> options_json) {
    // Starting from dxf_options_default means each missing member keeps that function's value, not
    // a default-constructed one.
    fabrication::DXFExportOptions o = fabrication::dxf_options_default();
    const OptionMember members[] = {
        {"physical_width", &o.physical_width},
        {"units", &o.units},
        {"version", &o.version},
        {"use_splines", &o.use_splines},
    };
    read_option_record(options_json, "struct DXFExportOptions", members);
    return o;
}

fabrication::EPSExportOptions read_eps_options(std::optional<std::string_view> options_json) {
    fabrication::EPSExportOptions o;
    // Blank text or an empty object returns the default-constructed record.
    const OptionMember members[] = {{"cmyk", &o.cmyk}};
    read_option_record(options_json, "struct EPSExportOptions", members);
    return o;
}

fabrication::PresetSpec read_preset_spec(std::optional<std::string_view> options_json) {
    // Members absent from the text keep the values from presets_spec_default.
    fabrication::PresetSpec o = fabrication::presets_spec_default();
    const OptionMember members[] = {
        {"preset_id", &o.preset_id},
        {"physical_width", &o.physical_width},
        {"units", &o.units},
        {"max_colors", &o.max_colors},
        {"strip_background", &o.strip_background},
        {"include_underbase", &o.include_underbase},
        {"choke_pt", &o.choke_pt},
        {"trap_pt", &o.trap_pt},
        {"include_registration_marks", &o.include_registration_marks},
        {"variant", &o.variant},
    };
    read_option_record(options_json, "struct PresetSpec", members);
    return o;
}

}  // namespace qv::vec
