#pragma once
// How a CSS font description (a family list, a weight, italic or not) picks one installed face.
// The renderer, the text outliner and font matching all choose through these rules, so a live
// text, its outline and a font-match probe are drawn with the same face.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fonts {

// One installed face of a family.
struct FontFaceEntry {
    std::string postScriptName;  // the face's unique name
    double weightTrait = 0;      // -1 thinnest .. 1 heaviest, 0 regular: cssWeightToTrait of its OpenType weight
    bool isItalic = false;       // slanted (italic or oblique)
    bool isCondensed = false;    // narrower than the normal width
    std::string family;          // the first family name the face gives
    std::string path;            // font file
    int index = 0;               // face within the file

    bool operator==(const FontFaceEntry&) const = default;
};

// A CSS weight (100..900) on the -1..1 trait scale faces are compared on.
double cssWeightToTrait(int cssWeight);
// The CSS weight (100, 200, .. 900) whose trait is nearest, the lighter of two equally near: the
// weight a style names a face by, so every CSS renderer picks that face again.
int cssWeightOfTrait(double trait);

// The face with the smallest 4·|trait − target| + 10 (when its italic flag differs from the wanted
// one) + 3 (when condensed); of equal faces the earlier stays. `faces` must not be empty.
const FontFaceEntry& chooseFace(std::span<const FontFaceEntry> faces, double targetTrait, bool italic);

// The family names to try for a CSS "font-family" list, in order, never empty: the names as
// written without quotes and blanks (generic names stay generic, for the font configuration to
// resolve), other platforms' system-face names followed by "system-ui", repeats (ignoring case)
// dropped. An absent or empty list gives "Times New Roman" then "serif", the initial family.
std::vector<std::string> expandFamilyCandidates(std::optional<std::string_view> familyList);
// The same for a list already split at its commas.
std::vector<std::string> expandFamilyCandidates(const std::vector<std::string>& names);

}  // namespace qv::fonts
