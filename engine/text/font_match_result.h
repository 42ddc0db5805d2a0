#pragma once
// What font matching answers for one recognised line: the family, weight and colour that draw it
// and where, as ratios to the ink rectangle, so any caller can place the text in its own space.

#include <string>
#include <vector>

#include "base/geometry/plane.h"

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

// Works with nlohmann::json and nlohmann::ordered_json (the latter keeps field order).
template <typename BasicJson>
void to_json(BasicJson& json, const FontMatchCandidate& candidate) {
    json = BasicJson::object();
    json["font_family"] = candidate.fontFamily;
    json["font_weight"] = candidate.fontWeight;
    json["score"] = candidate.score;
}

// Every key is required.
template <typename BasicJson>
void from_json(const BasicJson& json, FontMatchCandidate& candidate) {
    json.at("font_family").get_to(candidate.fontFamily);
    json.at("font_weight").get_to(candidate.fontWeight);
    json.at("score").get_to(candidate.score);
}

}  // namespace qv
