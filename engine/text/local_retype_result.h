#pragma once
// What retyping did to a document: the result, its inspection, and one record per line of
// lettering that became live text.

#include <cstdint>
#include <string>
#include <vector>

#include "base/svg/svg_inspection.h"
#include "engine/text/font_match_result.h"

namespace qv {

struct RetypedRegionInfo {
    std::int64_t index = 0;  // position in LocalRetypeResult::regions
    std::string textID;
    std::string backupGroupID;
    std::string text;
    std::string fontFamily;
    int fontWeight = 400;
    std::vector<FontMatchCandidate> fontCandidates;
    std::string foregroundHex;
    double fontSize = 0;  // as written, rounded to 2 decimals
    double x = 0;
    double y = 0;  // the baseline
    std::int64_t replacedElementCount = 0;
    double baselineAngleDegrees = 0;  // rounded to 2 decimals
    double matchScore = 0;            // the font match's confidence, rounded to 4 decimals

    bool operator==(const RetypedRegionInfo&) const = default;
};

struct LocalRetypeResult {
    std::string svgText;
    SVGInspectionResult inspection;
    std::int64_t recoveredCount = 0;  // regions.size()
    std::int64_t skippedCount = 0;    // recognised lines left as shapes
    std::vector<RetypedRegionInfo> regions;
    std::vector<std::string> warnings;

    bool operator==(const LocalRetypeResult&) const = default;
};

// Works with nlohmann::json and nlohmann::ordered_json (the latter keeps field order).
template <typename BasicJson>
void to_json(BasicJson& json, const RetypedRegionInfo& region) {
    json = BasicJson::object();
    json["index"] = region.index;
    json["text_id"] = region.textID;
    json["backup_group_id"] = region.backupGroupID;
    json["text"] = region.text;
    json["font_family"] = region.fontFamily;
    json["font_weight"] = region.fontWeight;
    json["font_candidates"] = region.fontCandidates;
    json["foreground_hex"] = region.foregroundHex;
    json["font_size"] = region.fontSize;
    json["x"] = region.x;
    json["y"] = region.y;
    json["replaced_element_count"] = region.replacedElementCount;
    json["baseline_angle_degrees"] = region.baselineAngleDegrees;
    json["match_score"] = region.matchScore;
}

// Every key is required.
template <typename BasicJson>
void from_json(const BasicJson& json, RetypedRegionInfo& region) {
    json.at("index").get_to(region.index);
    json.at("text_id").get_to(region.textID);
    json.at("backup_group_id").get_to(region.backupGroupID);
    json.at("text").get_to(region.text);
    json.at("font_family").get_to(region.fontFamily);
    json.at("font_weight").get_to(region.fontWeight);
    json.at("font_candidates").get_to(region.fontCandidates);
    json.at("foreground_hex").get_to(region.foregroundHex);
    json.at("font_size").get_to(region.fontSize);
    json.at("x").get_to(region.x);
    json.at("y").get_to(region.y);
    json.at("replaced_element_count").get_to(region.replacedElementCount);
    json.at("baseline_angle_degrees").get_to(region.baselineAngleDegrees);
    json.at("match_score").get_to(region.matchScore);
}

template <typename BasicJson>
void to_json(BasicJson& json, const LocalRetypeResult& result) {
    json = BasicJson::object();
    json["svg_text"] = result.svgText;
    json["inspection"] = result.inspection;
    json["recovered_count"] = result.recoveredCount;
    json["skipped_count"] = result.skippedCount;
    json["regions"] = result.regions;
    json["warnings"] = result.warnings;
}

template <typename BasicJson>
void from_json(const BasicJson& json, LocalRetypeResult& result) {
    json.at("svg_text").get_to(result.svgText);
    json.at("inspection").get_to(result.inspection);
    json.at("recovered_count").get_to(result.recoveredCount);
    json.at("skipped_count").get_to(result.skippedCount);
    json.at("regions").get_to(result.regions);
    json.at("warnings").get_to(result.warnings);
}

}  // namespace qv
