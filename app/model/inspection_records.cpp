/*
 * Defines the one judgement the audit record makes for itself, whether anything on the Cut tab
 * deserves attention, and the JSON hooks for every record in inspection_records.h. Each to_json
 * and from_json pair hands its record to RecordJSON, which walks the members listed in that
 * record's RecordTable, so changing a key means editing the table, not these functions.
 */
#include "app/model/inspection_records.h"

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::app {

// The Cut tab flags any document this dense: beyond it cutting software slows and blades chatter.
constexpr std::int64_t kNodeCountWarningAbove = 500;

// A node count of exactly 500 passes and 501 warns. Live text, embedded rasters, use elements and
// a shifted viewBox origin are counted by the audit but never raise the badge on their own.
bool FabricationAuditDTO::hasAnyWarnings() const {
    // readyForCut being false is enough by itself, even with every count at zero and no issue
    // text.
    return !readyForCut || !issues.empty() || openPaths > 0 || unexpandedStrokes > 0 ||
           overlappingSameColorPairs > 0 || hasBackgroundRect || totalNodes > kNodeCountWarningAbove;
}

void to_json(nlohmann::json& json, const LayerInfo& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, LayerInfo& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const ColorEntry& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, ColorEntry& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const TextNodeInfo& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, TextNodeInfo& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const SVGInspection& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, SVGInspection& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const FabricationAuditDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, FabricationAuditDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const ApplyEditsResponse& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, ApplyEditsResponse& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CutReadyResponseDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CutReadyResponseDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

}  // namespace qv::app
