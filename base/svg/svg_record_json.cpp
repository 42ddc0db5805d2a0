/*
 * Connects five records (layer info, colour entries, text node info, inspection results and repair
 * reports) to nlohmann JSON through to_json and from_json overloads, which the library finds by
 * the record type. Each type has four overloads: writing and reading, for both nlohmann::json and
 * nlohmann::ordered_json. All of them forward to RecordJSON::write or RecordJSON::read, so key
 * names and their order come from each type's RecordTable, not from this file. Every read passes
 * the same record family, libraryRecords().
 */
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "base/svg/svg_inspection.h"
#include "base/svg/svg_repair.h"

namespace qv {

void to_json(nlohmann::json& json, const SVGLayerInfo& layer) {
    RecordJSON::write(json, layer);
}
void to_json(nlohmann::ordered_json& json, const SVGLayerInfo& layer) {
    RecordJSON::write(json, layer);
}
// Reading needs the record family as well as the target, unlike writing, which needs only the
// record.
void from_json(const nlohmann::json& json, SVGLayerInfo& layer) {
    RecordJSON::read(json, layer, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, SVGLayerInfo& layer) {
    RecordJSON::read(json, layer, libraryRecords());
}

void to_json(nlohmann::json& json, const SVGColorEntry& color) {
    RecordJSON::write(json, color);
}
void to_json(nlohmann::ordered_json& json, const SVGColorEntry& color) {
    RecordJSON::write(json, color);
}
void from_json(const nlohmann::json& json, SVGColorEntry& color) {
    RecordJSON::read(json, color, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, SVGColorEntry& color) {
    RecordJSON::read(json, color, libraryRecords());
}

void to_json(nlohmann::json& json, const SVGTextNodeInfo& text) {
    RecordJSON::write(json, text);
}
void to_json(nlohmann::ordered_json& json, const SVGTextNodeInfo& text) {
    RecordJSON::write(json, text);
}
void from_json(const nlohmann::json& json, SVGTextNodeInfo& text) {
    RecordJSON::read(json, text, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, SVGTextNodeInfo& text) {
    RecordJSON::read(json, text, libraryRecords());
}

void to_json(nlohmann::json& json, const SVGInspectionResult& result) {
    RecordJSON::write(json, result);
}
void to_json(nlohmann::ordered_json& json, const SVGInspectionResult& result) {
    RecordJSON::write(json, result);
}
void from_json(const nlohmann::json& json, SVGInspectionResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, SVGInspectionResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}

void to_json(nlohmann::json& json, const RepairReport& report) {
    RecordJSON::write(json, report);
}
void to_json(nlohmann::ordered_json& json, const RepairReport& report) {
    RecordJSON::write(json, report);
}
void from_json(const nlohmann::json& json, RepairReport& report) {
    RecordJSON::read(json, report, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, RepairReport& report) {
    RecordJSON::read(json, report, libraryRecords());
}

}  // namespace qv
