/*
 * Conversion between the status records and JSON goes through the record codec, which follows the
 * field tables declared in the header. toDictionary builds on the ordered encoding and returns a
 * plain JSON object.
 */
#include "model/checkpoint/checkpoint_status.h"

#include <nlohmann/json.hpp>

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::model {

void to_json(nlohmann::ordered_json& j, const ModelCheckpointInfo& info) {
    RecordJSON::write(j, info);
}

void from_json(const nlohmann::json& j, ModelCheckpointInfo& info) {
    RecordJSON::read(j, info, JSONRecordFamily("ModelCheckpointInfo"));
}

void to_json(nlohmann::ordered_json& j, const ModelsStatusSnapshot& s) {
    RecordJSON::write(j, s);
}

void from_json(const nlohmann::json& j, ModelsStatusSnapshot& s) {
    RecordJSON::read(j, s, JSONRecordFamily("ModelsStatusSnapshot"));
}

nlohmann::json ModelsStatusSnapshot::toDictionary() const {
    try {
        // The ordered and plain JSON types differ, so the record is dumped to text and parsed
        // back; the dump is where non-UTF-8 text throws.
        return nlohmann::json::parse(nlohmann::ordered_json(*this).dump());
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 (a path) cannot be encoded: the caller gets no fields.
        return nlohmann::json::object();
    }
}

}  // namespace qv::model
