/*
 * JSON conversion for FabricationOptions, FabricationAudit and EditabilityMetrics. Each to_json
 * hands the record to RecordJSON::write, and each from_json hands it to RecordJSON::read with
 * recordDecoding(). Only nlohmann::json is covered here, not ordered_json.
 */
#include "engine/vec_bridge/fabrication_records.h"

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {

void to_json(nlohmann::json& json, const FabricationOptions& options) {
    RecordJSON::write(json, options);
}

void from_json(const nlohmann::json& json, FabricationOptions& options) {
    RecordJSON::read(json, options, recordDecoding());
}

void to_json(nlohmann::json& json, const FabricationAudit& audit) {
    RecordJSON::write(json, audit);
}

void from_json(const nlohmann::json& json, FabricationAudit& audit) {
    RecordJSON::read(json, audit, recordDecoding());
}

void to_json(nlohmann::json& json, const EditabilityMetrics& metrics) {
    RecordJSON::write(json, metrics);
}

void from_json(const nlohmann::json& json, EditabilityMetrics& metrics) {
    RecordJSON::read(json, metrics, recordDecoding());
}

}  // namespace qv
