#pragma once
// What font matching answers for one recognised line: the family, weight and colour that draw it
// and where, as ratios to the ink rectangle, so any caller can place the text in its own space.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/geometry/plane.h"
#include "base/json/record_table.h"

namespace qv {

struct FontMatchCandidate {
    std::string fontFamily;  // as the installed-family catalogue spells it
    int fontWeight = 400;    // CSS weight of the face that was matched
    double score = 0;        // composite score of this family's best face, to 4 decimals

    bool operator==(const FontMatchCandidate&) const = default;
};

struct FontMatchResult {
    std::string bestFamily;
    int bestWeight = 400;
    std::vector<FontMatchCandidate> topCandidates;  // 1 to 3, best first, one per family
    std::string foregroundHex;                      // "#rrggbb"
    geometry::Rect inkPixelRect;                    // source pixels, origin top left
    double fontSizePerInkHeight = 0;
    double originOffsetXRatio = 0;         // (text x - ink left) / ink width
    double baselineOffsetYRatio = 0;       // (baseline y - ink bottom) / ink height
    double letterSpacingPerInkHeight = 0;  // SVG letter-spacing / ink height
    double confidence = 0;                 // 0..1: the winner's score, or the recognition's confidence

    bool operator==(const FontMatchResult&) const = default;
};

template <>
struct RecordTable<FontMatchCandidate> {
    using R = FontMatchCandidate;
    static constexpr std::string_view name = "FontMatchCandidate";
    static constexpr auto members = std::tuple{
        field("font_family", &R::fontFamily),
        field("font_weight", &R::fontWeight),
        field("score", &R::score),
    };
};

// With nlohmann::ordered_json the keys keep the table's order; read as the JSON library
// converts (LibraryRecordFamily).
void to_json(nlohmann::json& json, const FontMatchCandidate& candidate);
void to_json(nlohmann::ordered_json& json, const FontMatchCandidate& candidate);
void from_json(const nlohmann::json& json, FontMatchCandidate& candidate);
void from_json(const nlohmann::ordered_json& json, FontMatchCandidate& candidate);

}  // namespace qv
