/*
 * Computes the rounded download percentage and connects the four status records to nlohmann JSON.
 * Each to_json and from_json pair hands the record to RecordJSON, which works from the record's
 * RecordTable; reading also passes the shared recordDecoding() settings.
 */
#include "app/model/status_records.h"

#include <cmath>

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::app {

// The zero check comes before the division, so an unknown total gives 0 rather than a division by
// zero.
double downloadPercent(std::int64_t downloadedBytes, std::int64_t totalBytes) {
    if (totalBytes == 0)
        return 0;
    const double percent = static_cast<double>(downloadedBytes) / static_cast<double>(totalBytes) * 100.0;
    // Scales to tenths, rounds, then scales back. For example, 1234 of 10000 bytes gives 12.34,
    // then 123.4, which rounds to 123 and becomes 12.3.
    return std::round(percent * 10.0) / 10.0;  // std::round takes halves away from zero
}

void to_json(nlohmann::json& json, const ModelInfoDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, ModelInfoDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const ModelsStatusDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, ModelsStatusDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const ModelDownloadProgressDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, ModelDownloadProgressDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const BridgeStatusDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, BridgeStatusDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

}  // namespace qv::app
