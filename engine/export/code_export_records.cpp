/*
 * Gives the three code export records their JSON forms by handing each one to the shared record
 * codec, which works from the record's RecordTable. Every record gets four overloads, writing and
 * reading for both plain and ordered JSON, so either JSON type converts it. Every read names
 * libraryRecords() as the record family.
 */
#include "engine/export/code_export_records.h"

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {

void to_json(nlohmann::json& json, const SVGCodeExportOptions& options) {
    RecordJSON::write(json, options);
}
void to_json(nlohmann::ordered_json& json, const SVGCodeExportOptions& options) {
    RecordJSON::write(json, options);
}
void from_json(const nlohmann::json& json, SVGCodeExportOptions& options) {
    RecordJSON::read(json, options, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, SVGCodeExportOptions& options) {
    RecordJSON::read(json, options, libraryRecords());
}

void to_json(nlohmann::json& json, const NativeExportCodeResponse& response) {
    RecordJSON::write(json, response);
}
void to_json(nlohmann::ordered_json& json, const NativeExportCodeResponse& response) {
    RecordJSON::write(json, response);
}
void from_json(const nlohmann::json& json, NativeExportCodeResponse& response) {
    RecordJSON::read(json, response, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, NativeExportCodeResponse& response) {
    RecordJSON::read(json, response, libraryRecords());
}

// Sprite icons follow the same pattern as the two records above: a name and SVG text, written and
// read through the codec.
void to_json(nlohmann::json& json, const SVGIconInput& icon) {
    RecordJSON::write(json, icon);
}
void to_json(nlohmann::ordered_json& json, const SVGIconInput& icon) {
    RecordJSON::write(json, icon);
}
void from_json(const nlohmann::json& json, SVGIconInput& icon) {
    RecordJSON::read(json, icon, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, SVGIconInput& icon) {
    RecordJSON::read(json, icon, libraryRecords());
}

}  // namespace qv
