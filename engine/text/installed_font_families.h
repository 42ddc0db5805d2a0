#pragma once
// The catalogue of installed font families and the pool of (family, weight) candidates that font
// matching ranks. The catalogue lists 24 preferred families first, in a fixed order, then the rest
// sorted without regard to case; it is built once per process (fonts installed later are not seen).

#include <filesystem>
#include <string>
#include <vector>

namespace qv::FontMatcher {

struct FontPoolEntry {
    std::string family;
    int weight = 400;  // CSS weight
    bool operator==(const FontPoolEntry&) const = default;
};

// The catalogue: the families fontconfig knows, without hidden and a few symbol-only system
// families, merged with the families of the font files in the user's font folders (whose written
// form of a name wins). Built on the first call; safe from any thread.
std::vector<std::string> availableLocalFontFamilies();

// Each installed face once, as (family, weight) pairs: the preferred families of the catalogue,
// then the others in catalogue order, 28 families at most, each tried at 400, 500, 600, 700 and
// 800; a pair whose weight resolves to a face already in the pool is left out.
std::vector<FontPoolEntry> buildCandidatePool(const std::vector<std::string>& installed);

// The steps of the catalogue, for those who hold their own lists of names.
// The catalogue order of system and user family names (trimmed; hidden and empty names dropped;
// the exclusions apply to system names only; names equal but for case listed once, a user
// folder's written form winning).
std::vector<std::string> orderFamilyCatalogue(const std::vector<std::string>& systemFamilies,
                                              const std::vector<std::string>& userFamilies);
// The families a pool is built from: the preferred ones among `installed`, then the others, in
// the order of `installed`, 28 at most.
std::vector<std::string> candidatePoolFamilies(const std::vector<std::string>& installed);
// The fontconfig user font folders: $XDG_DATA_HOME/fonts (~/.local/share/fonts when unset) and ~/.fonts.
std::vector<std::filesystem::path> userFontFolders();
// The family names of the fonts directly in a folder (hidden files skipped); none when it cannot be listed.
std::vector<std::string> familyNamesInFolder(const std::filesystem::path& folder);

}  // namespace qv::FontMatcher
