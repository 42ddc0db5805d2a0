#pragma once
// The fontconfig queries behind FontDatabase: faces of a family, alias resolution, fallback
// lists and family names. Private to the font layer.

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fonts/font_face_choice.h"

namespace qv::fonts::detail {

// A face that may supply characters another face lacks, with the characters it covers.
struct FallbackFace {
    FontFaceEntry entry;
    FcCharSet* charset = nullptr;  // owned reference, released by releaseFallbacks
};

// The outline faces listed under exactly this family name, sorted by file and index.
std::vector<FontFaceEntry> listFamilyFaces(FcConfig* config, std::string_view family);
// A CSS generic family name ("serif", "monospace", "system-ui", ...), in any case.
bool isGenericFamily(std::string_view family);
// The faces of the first installed family that the configuration binds strongly to the name
// (its metric-compatible stand-ins, "Arial" -> "Liberation Sans") before any generic family;
// empty when there is none: weak aliases are what fontconfig draws any unknown name with.
std::vector<FontFaceEntry> aliasedFamilyFaces(FcConfig* config, std::string_view family);
// The faces of the family the configuration matches for a generic family name.
std::vector<FontFaceEntry> genericFamilyFaces(FcConfig* config, std::string_view generic);
// The face the configuration matches for a regular upright sans-serif.
std::optional<FontFaceEntry> sansSerifFace(FcConfig* config);
// Every installed outline face, nearest to the family, weight and slant first.
std::vector<FallbackFace> sortedFallbacks(FcConfig* config, std::string_view family, int weight, bool italic);
void releaseFallbacks(std::vector<FallbackFace>& faces);
// The first family name of every installed face, each once.
std::vector<std::string> installedFamilyNames(FcConfig* config);
// The first family name of each face in the file.
std::vector<std::string> familyNamesInFile(const std::filesystem::path& file);

}  // namespace qv::fonts::detail
