/*
 * JSON conversion for the DXF and EPS option records, delegating to RecordJSON with the field
 * tables declared beside the types; reading passes recordDecoding().
 */
#include "engine/vec_bridge/export_records.h"

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {

void to_json(nlohmann::json& json, const DXFExportOptions& options) {
    RecordJSON::write(json, options);
}

void from_json(const nlohmann::json& json, DXFExportOptions& options) {
    RecordJSON::read(json, options, recordDecoding());
}

void to_json(nlohmann::json& json, const EPSExportOptions& options) {
    RecordJSON::write(json, options);
}

void from_json(const nlohmann::json& json, EPSExportOptions& options) {
    RecordJSON::read(json, options, recordDecoding());
}

}  // namespace qv
