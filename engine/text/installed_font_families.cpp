/*
 * Builds the list of font families offered to font matching and font menus, and the pool of family
 * and weight pairs the matcher ranks. availableLocalFontFamilies goes through a process-wide
 * cache: on its first call the cache gathers family names from the font database and from the
 * files in each user font folder, then orders them with orderFamilyCatalogue, and later calls
 * return the stored list. buildCandidatePool narrows such a list with candidatePoolFamilies, then
 * resolves each family at several weights and keeps one pair per distinct face.
 */
#include "engine/text/installed_font_families.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "base/fonts/font_database.h"
#include "base/strings/strings.h"

namespace qv::FontMatcher {

namespace {

// The families most lettering is set in, offered first to the matcher and the font menus.
const std::vector<std::string>& preferredFamilies() {
    // This order is the catalogue's and the pool's leading order; installed names are matched to
    // it without regard to case.
    static const std::vector<std::string> families = {
        "Helvetica Neue", "Helvetica",       "Arial",     "Avenir Next", "Avenir",      "Inter",
        "SF Pro",         "SF Pro Display",  "SF Pro Text", "Futura",    "Gill Sans",   "Georgia",
        "Times New Roman", "Menlo",          "SF Mono",   "Verdana",     "Trebuchet MS", "Impact",
        "Baskerville",    "Optima",          "Courier New", "Palatino",  "Charter",     "American Typewriter"};
    return families;
}

// System families of symbols and fallbacks, never lettering.
bool isExcludedSystemFamily(const std::string& name) {
    // Compared exactly, with case, against trimmed system family names only.
    static const std::set<std::string, std::less<>> excluded = {
        "Apple Braille", "Apple Color Emoji", "Apple Symbols", "CJKSymbolsFallback", "Keyboard", "LastResort"};
    return excluded.contains(name);
}

// Weights each pool family is tried at.
constexpr int kCandidateWeights[] = {400, 500, 600, 700, 800};
// Families in a pool: enough for the preferred ones and a few others, few enough that a match,
// which renders every pair, stays quick.
constexpr std::size_t kPoolFamilyLimit = 28;

class InstalledFontsCache {
public:
    static InstalledFontsCache& shared() {
        static InstalledFontsCache cache;
        return cache;
    }

    // Built outside the lock: two first callers may both build, and the equal lists replace each other.
    std::vector<std::string> families() {
        {
            std::lock_guard lock(mutex_);
            // Returns a copy, so no caller holds a reference into the cache after the lock is
            // released.
            if (cached_) return *cached_;
        }
        std::vector<std::string> userFamilies;
        for (const auto& folder : userFontFolders()) {
            for (std::string& name : familyNamesInFolder(folder)) userFamilies.push_back(std::move(name));
        }
        std::vector<std::string> built =
            orderFamilyCatalogue(fonts::FontDatabase::shared().installedFamilyNames(), userFamilies);
        std::lock_guard lock(mutex_);
        cached_ = built;
        return built;
    }

private:
    std::mutex mutex_;
    std::optional<std::vector<std::string>> cached_;
};

std::string usableName(const std::string& name) {
    const std::string trimmed(strings::trim(name));
    // A name starting with a dot counts as hidden and becomes empty, which callers drop; for
    // example " .Foo " trims to ".Foo" and is dropped.
    return trimmed.starts_with('.') ? std::string() : trimmed;
}

}  // namespace

std::vector<std::string> orderFamilyCatalogue(const std::vector<std::string>& systemFamilies,
                                              const std::vector<std::string>& userFamilies) {
    std::map<std::string, std::string> byLowerName;
    for (const std::string& raw : systemFamilies) {
        const std::string name = usableName(raw);
        // Keyed by lower case, so a later name equal but for case replaces an earlier one; user
        // names go in after all system names, so system "inter" and user "Inter" leave "Inter".
        if (!name.empty() && !isExcludedSystemFamily(name)) byLowerName[strings::toLower(name)] = name;
    }
    for (const std::string& raw : userFamilies) {
        const std::string name = usableName(raw);
        if (!name.empty()) byLowerName[strings::toLower(name)] = name;
    }

    std::vector<std::string> catalogue;
    for (const std::string& preferred : preferredFamilies()) {
        const auto it = byLowerName.find(strings::toLower(preferred));
        if (it == byLowerName.end()) continue;
        catalogue.push_back(it->second);
        // Erased so that the map keeps only the non-preferred families for the sorted tail.
        byLowerName.erase(it);
    }
    std::vector<std::string> others;
    for (auto& [lower, name] : byLowerName) others.push_back(std::move(name));
    std::stable_sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
        return strings::toLower(a) < strings::toLower(b);
    });
    catalogue.insert(catalogue.end(), others.begin(), others.end());
    return catalogue;
}

std::vector<std::filesystem::path> userFontFolders() {
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::vector<std::filesystem::path> folders;
    // An empty XDG_DATA_HOME counts as unset and falls back to the home folder; with neither HOME
    // nor XDG_DATA_HOME set, no folders are returned.
    if (dataHome && *dataHome) {
        folders.push_back(std::filesystem::path(dataHome) / "fonts");
    } else if (home && *home) {
        folders.push_back(std::filesystem::path(home) / ".local/share/fonts");
    }
    if (home && *home) folders.push_back(std::filesystem::path(home) / ".fonts");
    return folders;
}

std::vector<std::string> familyNamesInFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The loop stops at the first error but keeps the files it has already found; a folder that
    // cannot be opened yields none.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with('.')) continue;
        files.push_back(it->path());
    }
    // Sorted by path, so the names come out in a fixed order whatever order the directory lists
    // them in.
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const auto& file : files) {
        for (std::string& name : fonts::FontDatabase::shared().familyNamesInFile(file)) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> availableLocalFontFamilies() { return InstalledFontsCache::shared().families(); }

std::vector<std::string> candidatePoolFamilies(const std::vector<std::string>& installed) {
    std::set<std::string> preferred;
    for (const std::string& name : preferredFamilies()) preferred.insert(strings::toLower(name));
    std::vector<std::string> families;
    // The first pass takes every preferred family present, 24 at most; the second fills up with
    // the others until 28 are held, so 10 preferred families leave room for 18 others.
    for (const std::string& name : installed) {
        if (preferred.contains(strings::toLower(name))) families.push_back(name);
    }
    for (const std::string& name : installed) {
        if (families.size() >= kPoolFamilyLimit) break;
        if (!preferred.contains(strings::toLower(name))) families.push_back(name);
    }
    return families;
}

std::vector<FontPoolEntry> buildCandidatePool(const std::vector<std::string>& installed) {
    const fonts::FontDatabase& database = fonts::FontDatabase::shared();
    std::vector<FontPoolEntry> pool;
    std::set<std::string> seenFaces;
    for (const std::string& family : candidatePoolFamilies(installed)) {
        const std::vector<std::string> candidates = fonts::expandFamilyCandidates(std::vector<std::string>{family});
        // A family nothing installed draws would only stand for the last-resort face.
        if (std::none_of(candidates.begin(), candidates.end(),
                         [&](const std::string& name) { return !database.faces(name).empty(); }))
            continue;
        for (const int weight : kCandidateWeights) {
            // The font is resolved upright at one fixed size, because only which face the weight
            // lands on matters here.
            const auto font = database.resolveFont(candidates, 100, weight, false);
            // Faces are told apart by PostScript name across all families, so if weight 500
            // resolves to the same face as 400, only the 400 pair is kept, and a family that
            // resolves only to faces already seen adds nothing.
            if (font && seenFaces.insert(font->face.postScriptName).second) pool.push_back({family, weight});
        }
    }
    return pool;
}

}  // namespace qv::FontMatcher
