/*
 * JSON conversions of the preset records, each delegating to the record codec and reading under
 * recordDecoding(); it also hashes a PresetColorSpec from its hex, role and Pantone code.
 */
#include "engine/vec_bridge/preset_records.h"

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {

void to_json(nlohmann::json& json, const PresetSpec& spec) {
    RecordJSON::write(json, spec);
}
void from_json(const nlohmann::json& json, PresetSpec& spec) {
    RecordJSON::read(json, spec, recordDecoding());
}

void to_json(nlohmann::json& json, const PresetInfo& info) {
    RecordJSON::write(json, info);
}
void from_json(const nlohmann::json& json, PresetInfo& info) {
    RecordJSON::read(json, info, recordDecoding());
}

void to_json(nlohmann::json& json, const PantoneMatch& match) {
    RecordJSON::write(json, match);
}
void from_json(const nlohmann::json& json, PantoneMatch& match) {
    RecordJSON::read(json, match, recordDecoding());
}

void to_json(nlohmann::json& json, const PresetColorSpec& spec) {
    RecordJSON::write(json, spec);
}
void from_json(const nlohmann::json& json, PresetColorSpec& spec) {
    RecordJSON::read(json, spec, recordDecoding());
}

void to_json(nlohmann::json& json, const PresetBundle& bundle) {
    RecordJSON::write(json, bundle);
}
void from_json(const nlohmann::json& json, PresetBundle& bundle) {
    RecordJSON::read(json, bundle, recordDecoding());
}

}  // namespace qv

size_t std::hash<qv::PresetColorSpec>::operator()(const qv::PresetColorSpec& spec) const noexcept {
    size_t seed = 0;
    // the usual golden-ratio mix, so that swapped fields hash apart
    auto mix = [&](const std::string& text) {
        // Each step folds the string's hash into the running seed together with two shifted copies
        // of the seed, so earlier fields change how later ones land.
        seed ^= std::hash<std::string>{}(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(spec.hex);
    mix(spec.role);
    mix(spec.pantonePms.code);
    // The result rests on the standard library's string hash, so it may differ between standard
    // libraries and is not fit for storing.
    return seed;
}
