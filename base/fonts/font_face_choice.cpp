#include "base/fonts/font_face_choice.h"

#include <cmath>
#include <set>

#include "base/fonts/ascii_text_p.h"

namespace qv::fonts {

namespace {

using detail::asciiLowercase;
using detail::trimmed;

// Penalties of the face choice, in units of a quarter of the trait scale: a wrong slant costs
// more than any weight difference can, a condensed width a little less than one weight step.
constexpr double kWeightPenaltyFactor = 4;
constexpr double kItalicMismatchPenalty = 10;
constexpr double kCondensedPenalty = 3;

constexpr std::string_view kWhitespace = " \t\r\n\v\f";

// A family name as written in a list: blanks, then quotes at either end, then blanks again go.
std::string_view bareName(std::string_view piece) {
    return trimmed(trimmed(trimmed(piece, kWhitespace), "\"'"), kWhitespace);
}

double faceScore(const FontFaceEntry& face, double targetTrait, bool italic) {
    return std::fabs(face.weightTrait - targetTrait) * kWeightPenaltyFactor +
           (face.isItalic != italic ? kItalicMismatchPenalty : 0) + (face.isCondensed ? kCondensedPenalty : 0);
}

// What a name stands for: other platforms' names for the system face are the generic
// "system-ui", which the font configuration resolves as it does every generic family.
std::vector<std::string> expansion(const std::string& name) {
    static const std::set<std::string, std::less<>> systemNames = {
        "-apple-system", "blinkmacsystemfont", "sf pro", "sf pro display", "sf pro text"};
    if (systemNames.contains(asciiLowercase(name))) return {name, "system-ui"};
    return {name};
}

}  // namespace

double cssWeightToTrait(int w) {
    if (w < 150) return -0.8;
    if (w < 250) return -0.6;
    if (w < 350) return -0.4;
    if (w < 450) return 0.0;
    if (w < 550) return 0.23;
    if (w < 650) return 0.3;
    if (w < 750) return 0.4;
    if (w < 850) return 0.56;
    return 0.62;
}

int cssWeightOfTrait(double trait) {
    int best = 100;
    for (int weight = 200; weight <= 900; weight += 100) {
        if (std::abs(cssWeightToTrait(weight) - trait) < std::abs(cssWeightToTrait(best) - trait)) best = weight;
    }
    return best;
}

const FontFaceEntry& chooseFace(std::span<const FontFaceEntry> faces, double targetTrait, bool italic) {
    const FontFaceEntry* best = &faces.front();
    double bestScore = faceScore(*best, targetTrait, italic);
    for (const FontFaceEntry& face : faces.subspan(1)) {
        const double score = faceScore(face, targetTrait, italic);
        if (score < bestScore) {
            best = &face;
            bestScore = score;
        }
    }
    return *best;
}

std::vector<std::string> expandFamilyCandidates(std::optional<std::string_view> familyList) {
    std::vector<std::string> names;
    std::string_view rest = familyList.value_or("");
    while (true) {
        const auto comma = rest.find(',');
        names.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return expandFamilyCandidates(names);
}

std::vector<std::string> expandFamilyCandidates(const std::vector<std::string>& names) {
    std::vector<std::string> expanded;
    for (const std::string& piece : names) {
        const std::string_view name = bareName(piece);
        if (name.empty()) continue;
        for (std::string& family : expansion(std::string(name))) expanded.push_back(std::move(family));
    }
    // CSS's initial family, as SVG renderers spell it; a list that names nothing installed gets
    // the configuration's default face from the database instead.
    if (expanded.empty()) return {"Times New Roman", "serif"};

    std::vector<std::string> unique;
    std::set<std::string, std::less<>> seen;
    for (std::string& family : expanded) {
        if (seen.insert(asciiLowercase(family)).second) unique.push_back(std::move(family));
    }
    return unique;
}

}  // namespace qv::fonts
