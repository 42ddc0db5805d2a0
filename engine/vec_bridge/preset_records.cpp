#include "engine/vec_bridge/preset_records.h"

#include <nlohmann/json.hpp>

#include "engine/vec_bridge/record_json.h"

namespace qv {
namespace {

std::vector<double> finiteList(const std::vector<double>& values, std::string_view record) {
    for (double v : values) finiteForEncoding(v, record);
    return values;
}

}  // namespace

void to_json(nlohmann::json& json, const PresetSpec& s) {
    json = {{"preset_id", s.presetId},
            {"units", s.units},
            {"include_underbase", s.includeUnderbase},
            {"choke_pt", finiteForEncoding(s.chokePt, "PresetSpec")},
            {"trap_pt", finiteForEncoding(s.trapPt, "PresetSpec")},
            {"include_registration_marks", s.includeRegistrationMarks},
            {"variant", s.variant}};
    if (s.physicalWidth) json["physical_width"] = finiteForEncoding(*s.physicalWidth, "PresetSpec");
    if (s.maxColors) json["max_colors"] = *s.maxColors;
    if (s.stripBackground) json["strip_background"] = *s.stripBackground;
}

void from_json(const nlohmann::json& json, PresetSpec& s) {
    const RecordReader r = readRecord(json, "PresetSpec");
    s.presetId = r.text("preset_id");
    s.physicalWidth = r.optionalNumber("physical_width");
    s.units = r.text("units");
    s.maxColors = r.optionalInteger("max_colors");
    s.stripBackground = r.optionalFlag("strip_background");
    s.includeUnderbase = r.flag("include_underbase");
    s.chokePt = r.number("choke_pt");
    s.trapPt = r.number("trap_pt");
    s.includeRegistrationMarks = r.flag("include_registration_marks");
    s.variant = r.text("variant");
}

void to_json(nlohmann::json& json, const PresetInfo& p) {
    json = {{"id", p.id},
            {"name", p.name},
            {"category", p.category},
            {"summary", p.summary},
            {"default_width", finiteForEncoding(p.defaultWidth, "PresetInfo")},
            {"default_units", p.defaultUnits},
            {"outputs", p.outputs}};
}

void from_json(const nlohmann::json& json, PresetInfo& p) {
    const RecordReader r = readRecord(json, "PresetInfo");
    p.id = r.text("id");
    p.name = r.text("name");
    p.category = r.text("category");
    p.summary = r.text("summary");
    p.defaultWidth = r.number("default_width");
    p.defaultUnits = r.text("default_units");
    p.outputs = r.texts("outputs");
}

void to_json(nlohmann::json& json, const PantoneMatch& m) {
    json = {{"code", m.code},
            {"name", m.name},
            {"hex", m.hex},
            {"cmyk", finiteList(m.cmyk, "PantoneMatch")},
            {"delta_e", finiteForEncoding(m.deltaE, "PantoneMatch")},
            {"note", m.note}};
}

void from_json(const nlohmann::json& json, PantoneMatch& m) {
    const RecordReader r = readRecord(json, "PantoneMatch");
    m.code = r.text("code");
    m.name = r.text("name");
    m.hex = r.text("hex");
    m.cmyk = r.numbers("cmyk");
    m.deltaE = r.number("delta_e");
    m.note = r.text("note");
}

void to_json(nlohmann::json& json, const PresetColorSpec& c) {
    json = {{"hex", c.hex}, {"cmyk", finiteList(c.cmyk, "PresetColorSpec")}, {"pantone_pms", c.pantonePms}, {"role", c.role}};
}

void from_json(const nlohmann::json& json, PresetColorSpec& c) {
    const RecordReader r = readRecord(json, "PresetColorSpec");
    c.hex = r.text("hex");
    c.cmyk = r.numbers("cmyk");
    c.pantonePms = r.member("pantone_pms").get<PantoneMatch>();
    c.role = r.text("role");
}

void to_json(nlohmann::json& json, const PresetBundle& b) {
    json = {{"preset_id", b.presetId},   {"preset_name", b.presetName}, {"preview_svg", b.previewSvg},
            {"audit", b.audit},          {"warnings", b.warnings},      {"files", b.files},
            {"color_specs", b.colorSpecs}, {"metadata", b.metadata}};
}

void from_json(const nlohmann::json& json, PresetBundle& b) {
    const RecordReader r = readRecord(json, "PresetBundle");
    b.presetId = r.text("preset_id");
    b.presetName = r.text("preset_name");
    b.previewSvg = r.text("preview_svg");
    b.audit = r.member("audit").get<FabricationAudit>();
    b.warnings = r.texts("warnings");
    b.files = r.texts("files");
    const auto& specs = r.member("color_specs");
    if (!specs.is_array()) throw RecordDecodingError("PresetBundle: key \"color_specs\" must hold a list");
    b.colorSpecs.clear();
    for (const auto& spec : specs) b.colorSpecs.push_back(spec.get<PresetColorSpec>());
    from_json(r.member("metadata"), b.metadata);
}

}  // namespace qv

size_t std::hash<qv::PresetColorSpec>::operator()(const qv::PresetColorSpec& spec) const noexcept {
    size_t seed = 0;
    // the usual golden-ratio mix, so that swapped fields hash apart
    auto mix = [&](const std::string& text) {
        seed ^= std::hash<std::string>{}(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(spec.hex);
    mix(spec.role);
    mix(spec.pantonePms.code);
    return seed;
}
