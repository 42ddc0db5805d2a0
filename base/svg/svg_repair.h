#pragma once
// Turns SVG text written by a language model into a well-formed SVG document and
// reports what had to change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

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

template <>
struct RecordTable<RepairReport> {
    using R = RepairReport;
    static constexpr std::string_view name = "RepairReport";
    static constexpr auto members = std::tuple{
        field("repaired", &R::repaired),
        field("strippedMarkers", &R::strippedMarkers),
        field("removedDuplicateAttrs", &R::removedDuplicateAttrs),
        field("renamedIDs", &R::renamedIDs),
        field("recoveredTruncated", &R::recoveredTruncated),
        field("warnings", &R::warnings),
    };
};

// With nlohmann::ordered_json the keys keep the table's order; every key is required, read as
// the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const RepairReport& report);
void to_json(nlohmann::ordered_json& json, const RepairReport& report);
void from_json(const nlohmann::json& json, RepairReport& report);
void from_json(const nlohmann::ordered_json& json, RepairReport& report);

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
