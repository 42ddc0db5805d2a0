#pragma once
// The records of the machine and print presets as the rest of the system holds them: the
// request, the registry's entries and the bundle a preset returns with its colours.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "engine/vec_bridge/fabrication_records.h"
#include "engine/vec_bridge/json_value.h"

namespace qv {

// A preset request. The optional members are written only when present; the library fills
// whatever is left out with its defaults.
struct PresetSpec {
    std::string presetId;  // "cricut_vinyl", "lightburn_laser", "screenprint_dtf", "embroidery_prep", "journal_patent"
    std::optional<double> physicalWidth;  // in `units`
    std::string units;
    std::optional<int64_t> maxColors;  // not negative
    std::optional<bool> stripBackground;
    bool includeUnderbase = true;
    double chokePt = 0.5;  // points
    double trapPt = 0.0;   // points
    bool includeRegistrationMarks = true;
    std::string variant;  // "journal" or "patent" for journal_patent

    friend bool operator==(const PresetSpec&, const PresetSpec&) = default;
};

// One preset of the registry; identified by `id`.
struct PresetInfo {
    std::string id;
    std::string name;
    std::string category;
    std::string summary;
    double defaultWidth = 0;
    std::string defaultUnits;
    std::vector<std::string> outputs;  // file names the preset produces

    friend bool operator==(const PresetInfo&, const PresetInfo&) = default;
};

// The nearest Pantone Coated reference of a colour.
struct PantoneMatch {
    std::string code;
    std::string name;
    std::string hex;
    std::vector<double> cmyk;  // four values
    double deltaE = 0;         // CIEDE2000, two decimals; 0 for an exact match
    std::string note;

    friend bool operator==(const PantoneMatch&, const PantoneMatch&) = default;
};

// One output colour of a bundle. Equal when hex, role and Pantone match are; cmyk is derived.
struct PresetColorSpec {
    std::string hex;
    std::vector<double> cmyk;
    PantoneMatch pantonePms;
    std::string role;

    friend bool operator==(const PresetColorSpec& a, const PresetColorSpec& b) {
        return a.hex == b.hex && a.role == b.role && a.pantonePms == b.pantonePms;
    }
};

struct PresetBundle {
    std::string presetId;
    std::string presetName;
    std::string previewSvg;
    FabricationAudit audit;
    std::vector<std::string> warnings;
    std::vector<std::string> files;  // names inside the bundle's archive
    std::vector<PresetColorSpec> colorSpecs;
    JSONValue metadata;  // a free-form object

    friend bool operator==(const PresetBundle&, const PresetBundle&) = default;
};

// A preset's result as the wrapper returns it: the bundle, the JSON it was read from byte for
// byte, and the archive.
struct PresetApplyResult {
    PresetBundle bundle;
    std::vector<uint8_t> rawBundleJSON;
    std::vector<uint8_t> zipData;

    friend bool operator==(const PresetApplyResult&, const PresetApplyResult&) = default;
};

template <>
struct RecordTable<PresetSpec> {
    static constexpr std::string_view name = "PresetSpec";
    static constexpr auto members = std::tuple{
        field("preset_id", &PresetSpec::presetId),
        field("physical_width", &PresetSpec::physicalWidth),
        field("units", &PresetSpec::units),
        field("max_colors", &PresetSpec::maxColors),
        field("strip_background", &PresetSpec::stripBackground),
        field("include_underbase", &PresetSpec::includeUnderbase),
        field("choke_pt", &PresetSpec::chokePt),
        field("trap_pt", &PresetSpec::trapPt),
        field("include_registration_marks", &PresetSpec::includeRegistrationMarks),
        field("variant", &PresetSpec::variant),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

template <>
struct RecordTable<PresetInfo> {
    static constexpr std::string_view name = "PresetInfo";
    static constexpr auto members = std::tuple{
        field("id", &PresetInfo::id),
        field("name", &PresetInfo::name),
        field("category", &PresetInfo::category),
        field("summary", &PresetInfo::summary),
        field("default_width", &PresetInfo::defaultWidth),
        field("default_units", &PresetInfo::defaultUnits),
        field("outputs", &PresetInfo::outputs),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

template <>
struct RecordTable<PantoneMatch> {
    static constexpr std::string_view name = "PantoneMatch";
    static constexpr auto members = std::tuple{
        field("code", &PantoneMatch::code),
        field("name", &PantoneMatch::name),
        field("hex", &PantoneMatch::hex),
        field("cmyk", &PantoneMatch::cmyk),
        field("delta_e", &PantoneMatch::deltaE),
        field("note", &PantoneMatch::note),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

template <>
struct RecordTable<PresetColorSpec> {
    static constexpr std::string_view name = "PresetColorSpec";
    static constexpr auto members = std::tuple{
        field("hex", &PresetColorSpec::hex),
        field("cmyk", &PresetColorSpec::cmyk),
        field("pantone_pms", &PresetColorSpec::pantonePms),
        field("role", &PresetColorSpec::role),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

template <>
struct RecordTable<PresetBundle> {
    static constexpr std::string_view name = "PresetBundle";
    static constexpr auto members = std::tuple{
        field("preset_id", &PresetBundle::presetId),
        field("preset_name", &PresetBundle::presetName),
        field("preview_svg", &PresetBundle::previewSvg),
        field("audit", &PresetBundle::audit),
        field("warnings", &PresetBundle::warnings),
        field("files", &PresetBundle::files),
        field("color_specs", &PresetBundle::colorSpecs),
        field("metadata", &PresetBundle::metadata),
    };
};

void to_json(nlohmann::json& json, const PresetSpec& spec);
void from_json(const nlohmann::json& json, PresetSpec& spec);
void to_json(nlohmann::json& json, const PresetInfo& info);
void from_json(const nlohmann::json& json, PresetInfo& info);
void to_json(nlohmann::json& json, const PantoneMatch& match);
void from_json(const nlohmann::json& json, PantoneMatch& match);
void to_json(nlohmann::json& json, const PresetColorSpec& spec);
void from_json(const nlohmann::json& json, PresetColorSpec& spec);
void to_json(nlohmann::json& json, const PresetBundle& bundle);
void from_json(const nlohmann::json& json, PresetBundle& bundle);

}  // namespace qv

// Hashes hex, role and the match's code, agreeing with equality.
template <>
struct std::hash<qv::PresetColorSpec> {
    size_t operator()(const qv::PresetColorSpec& spec) const noexcept;
};
