/*
 * Wraps the fontconfig queries the font layer needs and turns fontconfig patterns into
 * FontFaceEntry values. faceEntry is the shared filter: it drops faces without a file or
 * PostScript name, or with a recorded format other than TrueType or CFF, and maps weight, slant
 * and width to the entry's traits. Family listings are sorted by file and index, while alias and
 * generic look-ups let fontconfig's substitution pick a family and then list that family. Each
 * function creates and destroys its own patterns, object sets and font sets; only the character
 * sets inside FallbackFace outlive a call.
 */
#include "base/fonts/face_catalogue_p.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "base/fonts/ascii_text_p.h"

namespace qv::fonts::detail {

bool isGenericFamily(std::string_view family) {
    static const std::set<std::string, std::less<>> generic = {
        "serif",   "sans-serif", "monospace", "cursive",  "fantasy",       "system-ui",   "emoji",
        "math",    "fangsong",   "ui-serif",  "ui-sans-serif", "ui-monospace", "ui-rounded", "sans",
        "mono"};
    // Lowercasing first makes "Serif" and "SERIF" generic too; besides the CSS names, the set also
    // holds "sans" and "mono".
    return generic.contains(asciiLowercase(family));
}

namespace {

bool sameFamily(std::string_view a, std::string_view b) {
    // Each view is copied into a std::string only to get a terminated C string for fontconfig.
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(std::string(a).c_str()),
                              reinterpret_cast<const FcChar8*>(std::string(b).c_str())) == 0;
}

std::string stringValue(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    // The value belongs to the pattern, so it is copied out; a missing property gives an empty
    // string.
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<const char*>(value)
                                                                           : std::string();
}

// HarfBuzz shapes only OpenType containers (TrueType and CFF outlines); the Type 1 copies some
// systems keep of the same families would draw nothing.
bool isShapeable(FcPattern* font) {
    const std::string format = stringValue(font, FC_FONTFORMAT);
    // An empty format is let through, so a face whose format fontconfig did not record is kept.
    return format.empty() || format == "TrueType" || format == "CFF";
}

std::optional<FontFaceEntry> faceEntry(FcPattern* font) {
    FontFaceEntry face;
    face.path = stringValue(font, FC_FILE);
    face.postScriptName = stringValue(font, FC_POSTSCRIPT_NAME);
    if (face.path.empty() || face.postScriptName.empty() || !isShapeable(font)) return std::nullopt;
    face.family = stringValue(font, FC_FAMILY);
    FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
    double weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    // fontconfig's weight scale is turned into an OpenType weight and rounded, then passed to
    // cssWeightToTrait.
    face.weightTrait = cssWeightToTrait(static_cast<int>(std::lround(FcWeightToOpenTypeDouble(weight))));
    // Any slant above roman counts, so oblique faces are marked italic as well.
    face.isItalic = slant > FC_SLANT_ROMAN;
    face.isCondensed = width < FC_WIDTH_NORMAL;
    return face;
}

FcObjectSet* faceObjects() {
    // FC_FONTFORMAT is listed for isShapeable; without it, stringValue would return empty for
    // every face and all of them would pass.
    return FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                            FC_FONTFORMAT, nullptr);
}

}  // namespace

std::vector<FontFaceEntry> listFamilyFaces(FcConfig* config, std::string_view family) {
    std::vector<FontFaceEntry> faces;
    // An empty name returns nothing without asking fontconfig.
    if (family.empty()) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = faceObjects();
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            if (auto face = faceEntry(set->fonts[i])) faces.push_back(std::move(*face));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // fontconfig lists in its cache's order; files and indices give one that every run shares.
    std::sort(faces.begin(), faces.end(),
              [](const FontFaceEntry& a, const FontFaceEntry& b) { return std::tie(a.path, a.index) < std::tie(b.path, b.index); });
    return faces;
}

std::vector<FontFaceEntry> aliasedFamilyFaces(FcConfig* config, std::string_view family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    // Substitution appends the configuration's aliases to the family list; the loop walks them in
    // order and stops at the first that yields installed faces.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    std::vector<FontFaceEntry> faces;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; faces.empty() && FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i) {
        if (value.type != FcTypeString) continue;
        const std::string alias = reinterpret_cast<const char*>(value.u.s);
        // Reaching a generic name ends the search with no faces, so a specific family is never
        // mapped to serif or sans-serif here.
        if (isGenericFamily(alias)) break;
        // Weak aliases are the configuration's preferences for any name ("DejaVu Sans" before
        // sans-serif); only strong ones, the metric-compatible stand-ins, draw this family.
        if (binding == FcValueBindingWeak) continue;
        // The name itself is skipped because its own listing already came back empty in
        // FontDatabase::faces. An alias that is not installed leaves faces empty and the loop
        // moves on.
        if (!sameFamily(alias, family)) faces = listFamilyFaces(config, alias);
    }
    FcPatternDestroy(pattern);
    return faces;
}

std::vector<FontFaceEntry> genericFamilyFaces(FcConfig* config, std::string_view generic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(generic).c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::string family;
    if (FcPattern* font = FcFontMatch(config, pattern, &result)) {
        // If the matched face fails faceEntry, family stays empty and listFamilyFaces returns no
        // faces.
        if (faceEntry(font)) family = stringValue(font, FC_FAMILY);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return listFamilyFaces(config, family);
}

std::optional<FontFaceEntry> sansSerifFace(FcConfig* config) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::optional<FontFaceEntry> face;
    if (FcPattern* font = FcFontMatch(config, pattern, &result)) {
        face = faceEntry(font);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return face;
}

std::vector<FallbackFace> sortedFallbacks(FcConfig* config, std::string_view family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    // The caller's weight is on the OpenType scale, and fontconfig wants its own scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::vector<FallbackFace> faces;
    // With trim set to FcTrue, fonts that add no characters beyond those before them are dropped,
    // so every listed font brings new coverage.
    if (FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcCharSet* charset = nullptr;
            // A face without a character set could never be chosen in splitIntoRuns, so it is
            // skipped.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
            auto entry = faceEntry(font);
            if (!entry) continue;
            // FcCharSetCopy adds a reference, so the set survives FcFontSetDestroy below until
            // releaseFallbacks drops it.
            faces.push_back({std::move(*entry), FcCharSetCopy(charset)});
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return faces;
}

void releaseFallbacks(std::vector<FallbackFace>& faces) {
    for (FallbackFace& face : faces) FcCharSetDestroy(face.charset);
    faces.clear();
}

std::vector<std::string> installedFamilyNames(FcConfig* config) {
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    std::set<std::string> seen;
    // An empty pattern lists every installed font, and only FC_FAMILY is fetched.
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            std::string name = stringValue(set->fonts[i], FC_FAMILY);
            // Only each face's first family value is taken; the set drops repeats while names
            // keeps the order in which they were first seen.
            if (!name.empty() && seen.insert(name).second) names.push_back(std::move(name));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return names;
}

std::vector<std::string> familyNamesInFile(const std::filesystem::path& file) {
    std::vector<std::string> names;
    FcFontSet* set = FcFontSetCreate();
    // The file is read directly, not through a configuration; id -1 asks for every face in it, so
    // a collection yields one name per face, repeats included.
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), -1, nullptr, nullptr, set);
    for (int i = 0; i < set->nfont; ++i) {
        std::string name = stringValue(set->fonts[i], FC_FAMILY);
        if (!name.empty()) names.push_back(std::move(name));
    }
    FcFontSetDestroy(set);
    return names;
}

}  // namespace qv::fonts::detail
