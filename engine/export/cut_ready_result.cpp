/*
 * Bridges CutReadyResult and nlohmann JSON by passing both directions to the record codec, which
 * walks its RecordTable fields.
 */
#include "engine/export/cut_ready_result.h"

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {

void to_json(nlohmann::json& json, const CutReadyResult& result) {
    RecordJSON::write(json, result);
}

void from_json(const nlohmann::json& json, CutReadyResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}

}  // namespace qv
