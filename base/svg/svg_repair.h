#pragma once
// Turns SVG text written by a language model into a well-formed SVG document and
// reports what had to change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_document.h"

namespace qv {

struct RepairReport {
    bool repaired = false;
    std::int64_t strippedMarkers = 0;
    std::int64_t removedDuplicateAttrs = 0;
    std::int64_t renamedIDs = 0;
    bool recoveredTruncated = false;
    std::vector<std::string> warnings;

    bool operator==(const RepairReport&) const = default;
};

// Works with nlohmann::json and nlohmann::ordered_json (the latter keeps field order).
template <typename BasicJson>
void to_json(BasicJson& json, const RepairReport& report) {
    json = BasicJson::object();
    json["repaired"] = report.repaired;
    json["strippedMarkers"] = report.strippedMarkers;
    json["removedDuplicateAttrs"] = report.removedDuplicateAttrs;
    json["renamedIDs"] = report.renamedIDs;
    json["recoveredTruncated"] = report.recoveredTruncated;
    json["warnings"] = report.warnings;
}

// Every key is required.
template <typename BasicJson>
void from_json(const BasicJson& json, RepairReport& report) {
    json.at("repaired").get_to(report.repaired);
    json.at("strippedMarkers").get_to(report.strippedMarkers);
    json.at("removedDuplicateAttrs").get_to(report.removedDuplicateAttrs);
    json.at("renamedIDs").get_to(report.renamedIDs);
    json.at("recoveredTruncated").get_to(report.recoveredTruncated);
    json.at("warnings").get_to(report.warnings);
}

namespace SVGRepair {

inline constexpr std::string_view kTruncatedWarning = "SVG output was truncated; open elements were closed.";
inline constexpr std::string_view kRecoveredTailWarning = "Recovered malformed SVG tail after parse failure.";
// What a text without any ">" recovers to.
inline constexpr std::string_view kBlankDocument =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1024 1024\"/>";

struct RepairResult {
    std::string svg;
    RepairReport report;
};

struct ExtractedRoot {
    std::optional<std::string> svg;
    bool isTruncated = false;
};

struct StrippedMarkers {
    std::string cleaned;
    std::int64_t count = 0;
};

struct DeduplicatedAttributes {
    std::string cleaned;
    std::int64_t removed = 0;
};

// The repaired root element alone, serialised; throws SVGRepairError.
RepairResult repairSVG(std::string_view text);
// From the first "<svg" to the end tag that closes it, or to the end of the text
// (then isTruncated is true).
ExtractedRoot extractSVGRoot(std::string_view text);
// Removes the model's control markers outside quoted values, comments, CDATA and
// processing instructions.
StrippedMarkers stripControlMarkers(std::string_view text);
// Drops a partial tail after the last ">" and closes the elements left open.
std::string recoverTruncatedSVG(std::string_view text);
// Keeps the first of each attribute name written twice in one start tag.
DeduplicatedAttributes repairDuplicateAttributes(std::string_view text);
// Gives every repeated or empty id a fresh "__N" form, definitions keeping theirs;
// returns how many ids were replaced.
std::int64_t deduplicateIDs(XMLElement& root);

} // namespace SVGRepair
} // namespace qv
