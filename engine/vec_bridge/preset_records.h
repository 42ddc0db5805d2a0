#pragma once
// The records of the machine and print presets as the rest of the system holds them: the
// request, the registry's entries and the bundle a preset returns with its colours.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/vec_bridge/fabrication_records.h"
#include "engine/vec_bridge/json_value.h"

namespace qv {

// A preset request. "physical_width", "max_colors" and "strip_background" are written only
// when present; the library fills whatever is left out with its defaults.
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
