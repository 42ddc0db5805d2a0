#pragma once
// What retyping did to a document: the result, its inspection, and one record per line of
// lettering that became live text.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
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

template <>
struct RecordTable<RetypedRegionInfo> {
    using R = RetypedRegionInfo;
    static constexpr std::string_view name = "RetypedRegionInfo";
    static constexpr auto members = std::tuple{
        field("index", &R::index),
        field("text_id", &R::textID),
        field("backup_group_id", &R::backupGroupID),
        field("text", &R::text),
        field("font_family", &R::fontFamily),
        field("font_weight", &R::fontWeight),
        field("font_candidates", &R::fontCandidates),
        field("foreground_hex", &R::foregroundHex),
        field("font_size", &R::fontSize),
        field("x", &R::x),
        field("y", &R::y),
        field("replaced_element_count", &R::replacedElementCount),
        field("baseline_angle_degrees", &R::baselineAngleDegrees),
        field("match_score", &R::matchScore),
    };
};

template <>
struct RecordTable<LocalRetypeResult> {
    using R = LocalRetypeResult;
    static constexpr std::string_view name = "LocalRetypeResult";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("inspection", &R::inspection),
        field("recovered_count", &R::recoveredCount),
        field("skipped_count", &R::skippedCount),
        field("regions", &R::regions),
        field("warnings", &R::warnings),
    };
};

// With nlohmann::ordered_json the keys keep the tables' order; read as the JSON library
// converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const RetypedRegionInfo& region);
void to_json(nlohmann::ordered_json& json, const RetypedRegionInfo& region);
void from_json(const nlohmann::json& json, RetypedRegionInfo& region);
void from_json(const nlohmann::ordered_json& json, RetypedRegionInfo& region);
void to_json(nlohmann::json& json, const LocalRetypeResult& result);
void to_json(nlohmann::ordered_json& json, const LocalRetypeResult& result);
void from_json(const nlohmann::json& json, LocalRetypeResult& result);
void from_json(const nlohmann::ordered_json& json, LocalRetypeResult& result);

}  // namespace qv
