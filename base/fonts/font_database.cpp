/*
 * Resolves CSS-style font requests to installed faces and shapes text with HarfBuzz, giving glyph
 * positions and, when asked, outlines scaled to the font size with y pointing down. Family
 * look-ups go through the face_catalogue queries and are cached per lowercased name under
 * familyMutex, which is released while fontconfig is asked. Shaping holds shapingMutex for a whole
 * call, loads each file and index once, builds one fallback list per family, weight and slant, and
 * caches outlines in font units. shapeLine splits each segment into runs by which face has its
 * characters and shapes them in order, carrying one pen position across them.
 */
#include "base/fonts/font_database.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "base/fonts/ascii_text_p.h"
#include "base/fonts/face_catalogue_p.h"
#include "base/fonts/utf8_decoder.h"

namespace qv::fonts {

namespace {

// Slant given to upright faces when an italic is asked for and the family has none.
constexpr double kSyntheticSlant = 0.2;

using Outline = std::vector<OutlineCommand>;

// One opened face, held both as a FreeType face for character look-ups, metrics and outlines and
// as a HarfBuzz font for shaping, with its outlines cached by glyph id.
struct LoadedFace {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    double unitsPerEm = 1000;
    std::map<std::uint32_t, Outline> outlines;  // font units, y up

    ~LoadedFace() {
        if (hb) hb_font_destroy(hb);
        if (ft) FT_Done_Face(ft);
    }
};

// Carries the output outline through FT_Outline_Decompose's user pointer; open is true once a
// contour has begun and has not been closed yet.
struct DecomposeTarget {
    Outline* out;
    bool open = false;
};

int moveTo(const FT_Vector* to, void* user) {
    auto* target = static_cast<DecomposeTarget*>(user);
    // FreeType starts each contour with a move, so closing the previous contour here gives every
    // contour its close; outline() closes the last one.
    if (target->open) target->out->push_back({OutlineCommand::Kind::close, {}});
    target->out->push_back({OutlineCommand::Kind::moveTo, {double(to->x), double(to->y)}});
    target->open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    static_cast<DecomposeTarget*>(user)->out->push_back({OutlineCommand::Kind::lineTo, {double(to->x), double(to->y)}});
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<DecomposeTarget*>(user)->out->push_back(
        {OutlineCommand::Kind::quadTo, {double(control->x), double(control->y), double(to->x), double(to->y)}});
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<DecomposeTarget*>(user)->out->push_back(
        {OutlineCommand::Kind::cubicTo,
         {double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)}});
    return 0;
}

bool isSpaceOrMark(char32_t c) {
    // Matches control characters and space, no-break space, combining diacritical marks, zero
    // width joiner and variation selectors: the characters that may keep the previous run's face.
    return c <= 0x20 || c == 0xa0 || (c >= 0x300 && c <= 0x36f) || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f);
}

// Where the characters of a run come from: the segment's own face, or one of its fallbacks.
constexpr std::size_t kOwnFace = static_cast<std::size_t>(-1);

struct Run {
    // A byte range of the segment's UTF-8 text and the face it draws from: kOwnFace or an index
    // into the fallback list.
    std::size_t start, length, source;
};

}  // namespace

struct FontDatabase::State {
    FcConfig* config = nullptr;

    // Guards the family table only, and only for look-ups and stores; fontconfig is asked outside.
    mutable std::mutex familyMutex;
    // Keyed by lowercased family name; empty results are stored too, so fontconfig is asked only
    // once about a missing family.
    std::map<std::string, std::vector<FontFaceEntry>, std::less<>> facesByFamily;
    std::once_flag lastResortOnce;
    std::optional<FontFaceEntry> lastResort;

    // Guards FreeType, HarfBuzz and the tables below, for the whole of a shaping call.
    mutable std::mutex shapingMutex;
    FT_Library library = nullptr;
    // Keyed by file and face index; a null value records a face that failed to load, so loading it
    // is not retried.
    std::map<std::pair<std::string, int>, std::unique_ptr<LoadedFace>> loadedFaces;
    std::map<std::string, std::vector<detail::FallbackFace>> fallbackLists;

    ~State() {
        // Character sets are released first, then faces are closed before FT_Done_FreeType because
        // FreeType faces belong to the library; the configuration goes last.
        for (auto& [key, list] : fallbackLists) detail::releaseFallbacks(list);
        loadedFaces.clear();
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }

    const std::vector<detail::FallbackFace>& fallbacks(const ResolvedFont& font) {
        // Weight 700, italic, family "Noto Sans" gives the key "700/i/Noto Sans"; the list is
        // built with sortedFallbacks on first use and kept for the database's life.
        const std::string key = std::to_string(font.weight) + (font.italic ? "/i/" : "/r/") + font.face.family;
        if (const auto it = fallbackLists.find(key); it != fallbackLists.end()) return it->second;
        return fallbackLists.emplace(key, detail::sortedFallbacks(config, font.face.family, font.weight, font.italic))
            .first->second;
    }

    LoadedFace* face(const FontFaceEntry& entry) {
        const auto key = std::make_pair(entry.path, entry.index);
        if (const auto it = loadedFaces.find(key); it != loadedFaces.end()) return it->second.get();
        auto loaded = std::make_unique<LoadedFace>();
        // A failed open is cached as null, and ft is reset so the dropped LoadedFace closes
        // nothing.
        if (FT_New_Face(library, entry.path.c_str(), entry.index, &loaded->ft) != 0) {
            loaded->ft = nullptr;
            loadedFaces.emplace(key, nullptr);
            return nullptr;
        }
        // HarfBuzz reads the file separately; if that fails, the FreeType face already opened is
        // closed as loaded goes out of scope.
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(entry.path.c_str());
        if (!blob) {
            loadedFaces.emplace(key, nullptr);
            return nullptr;
        }
        hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(entry.index));
        hb_blob_destroy(blob);
        loaded->hb = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        const unsigned upem = loaded->ft->units_per_EM ? loaded->ft->units_per_EM : 1000;
        loaded->unitsPerEm = upem;
        // Scaling HarfBuzz to units per em makes its positions come out in font units, like the
        // unscaled outlines, so both are scaled by size / unitsPerEm later.
        hb_font_set_scale(loaded->hb, static_cast<int>(upem), static_cast<int>(upem));
        return loadedFaces.emplace(key, std::move(loaded)).first->second.get();
    }

    const Outline& outline(LoadedFace& face, std::uint32_t glyph) {
        if (const auto it = face.outlines.find(glyph); it != face.outlines.end()) return it->second;
        Outline out;
        // Unscaled, unhinted loading keeps points in font units; bitmap glyphs and failed loads
        // cache an empty outline.
        if (FT_Load_Glyph(face.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            face.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Funcs funcs{};
            funcs.move_to = moveTo;
            funcs.line_to = lineTo;
            funcs.conic_to = conicTo;
            funcs.cubic_to = cubicTo;
            DecomposeTarget target{&out};
            FT_Outline_Decompose(&face.ft->glyph->outline, &funcs, &target);
            if (target.open) out.push_back({OutlineCommand::Kind::close, {}});
        }
        return face.outlines.emplace(glyph, std::move(out)).first->second;
    }

    // Splits a segment's text into runs that take their characters from the same face: its own
    // where it has them, else the first fallback that does. Spaces and combining marks stay with
    // the run before them when its face has them, so they do not break a word's shaping.
    std::vector<Run> splitIntoRuns(const std::string& text, LoadedFace* own,
                                   const std::vector<detail::FallbackFace>& fallbackFaces) {
        // The own face is checked through FreeType's character map, and a missing own face has no
        // characters; fallbacks are checked against their fontconfig character sets.
        auto has = [&](std::size_t source, char32_t c) {
            if (source == kOwnFace) return own && FT_Get_Char_Index(own->ft, c) != 0;
            return FcCharSetHasChar(fallbackFaces[source].charset, c) == FcTrue;
        };
        std::vector<Run> runs;
        for (const auto& ch : decodeUtf8(text)) {
            std::optional<std::size_t> chosen;
            // If "αβ γ" takes αβ from a fallback that also has a space, the space joins that run
            // even though the own face has one too, so the text stays one run.
            if (!runs.empty() && isSpaceOrMark(ch.codepoint) && has(runs.back().source, ch.codepoint)) {
                chosen = runs.back().source;
            } else if (has(kOwnFace, ch.codepoint)) {
                chosen = kOwnFace;
            }
            for (std::size_t i = 0; !chosen && i < fallbackFaces.size(); ++i) {
                if (has(i, ch.codepoint)) chosen = i;
            }
            // A character no face has is put with the own face; if that face failed to load,
            // shapeLine skips the run.
            const std::size_t source = chosen.value_or(kOwnFace);
            // Consecutive characters from the same source extend one run, so the runs cover the
            // text as contiguous byte ranges, in order.
            if (!runs.empty() && runs.back().source == source) {
                runs.back().length += ch.length;
            } else {
                runs.push_back({ch.offset, ch.length, source});
            }
        }
        return runs;
    }

    std::vector<ShapedGlyph> shapeRun(hb_buffer_t* buffer, const std::string& text, const Run& run, LoadedFace& face,
                                      const ResolvedFont& font, bool slant, std::string_view language,
                                      GlyphOutlines outlines, double& pen) {
        // Size 16 on a 2048-unit em gives a scale of 0.0078125, so an advance of 1229 units
        // becomes about 9.6.
        const double scale = font.size / face.unitsPerEm;
        hb_buffer_clear_contents(buffer);
        // The whole segment is added with the run as the item range, so HarfBuzz sees the
        // neighbouring text as context, and clusters are byte offsets into the segment's text.
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                           static_cast<int>(run.length));
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_language(buffer, hb_language_from_string(language.data(), static_cast<int>(language.size())));
        hb_shape(face.hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::vector<ShapedGlyph> glyphs;
        glyphs.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            ShapedGlyph glyph;
            glyph.glyphId = infos[i].codepoint;
            glyph.cluster = infos[i].cluster;
            glyph.x = pen + positions[i].x_offset * scale;
            // HarfBuzz offsets have y pointing up; negating them gives the y-down space the
            // outlines use too.
            glyph.y = -positions[i].y_offset * scale;
            glyph.advance = positions[i].x_advance * scale;
            static const Outline kNoOutline;
            const Outline& source = outlines == GlyphOutlines::included ? outline(face, glyph.glyphId) : kNoOutline;
            glyph.outline.reserve(source.size());
            for (const auto& command : source) {
                OutlineCommand scaled = command;
                for (int p = 0; p < 3; ++p) {
                    const double fx = command.points[2 * p], fy = command.points[2 * p + 1];
                    // The synthetic slant shears x by 0.2 of the font-unit y before scaling and
                    // flipping: (100, 500) at size 20 on a 1000-unit em becomes (4, -10).
                    scaled.points[2 * p] = (fx + (slant ? kSyntheticSlant * fy : 0)) * scale;
                    scaled.points[2 * p + 1] = -fy * scale;
                }
                glyph.outline.push_back(scaled);
            }
            // pen is shared by reference, so later runs and segments continue from where this run
            // ended.
            pen += glyph.advance;
            glyphs.push_back(std::move(glyph));
        }
        return glyphs;
    }
};

FontDatabase::FontDatabase() : state_(new State) {
    state_->config = FcInitLoadConfigAndFonts();
    // A destructor does not run when a constructor throws, so the half-built state is deleted
    // here; State's destructor copes with a null library.
    if (!state_->config || FT_Init_FreeType(&state_->library) != 0) {
        delete state_;
        throw std::runtime_error("the font system could not be initialised");
    }
}

FontDatabase::~FontDatabase() { delete state_; }

const FontDatabase& FontDatabase::shared() {
    static const FontDatabase database;
    return database;
}

std::vector<FontFaceEntry> FontDatabase::faces(std::string_view family) const {
    const std::string key = detail::asciiLowercase(family);
    {
        std::lock_guard lock(state_->familyMutex);
        if (const auto it = state_->facesByFamily.find(key); it != state_->facesByFamily.end()) return it->second;
    }
    // The lock is dropped while fontconfig is asked, so a slow query does not hold up look-ups of
    // other names.
    std::vector<FontFaceEntry> found;
    if (detail::isGenericFamily(family)) {
        found = detail::genericFamilyFaces(state_->config, family);
    } else {
        found = detail::listFamilyFaces(state_->config, family);
        // Aliases are tried only for a specific name with no installed faces; generic names go
        // through fontconfig's match instead.
        if (found.empty() && !family.empty()) found = detail::aliasedFamilyFaces(state_->config, family);
    }
    std::lock_guard lock(state_->familyMutex);
    state_->facesByFamily[key] = found;
    return found;
}

std::optional<FontFaceEntry> FontDatabase::lastResortFace() const {
    std::call_once(state_->lastResortOnce, [this] { state_->lastResort = detail::sansSerifFace(state_->config); });
    return state_->lastResort;
}

std::optional<ResolvedFont> FontDatabase::resolveFont(std::span<const std::string> candidates, double size,
                                                      int weight, bool italic) const {
    const double target = cssWeightToTrait(weight);
    std::optional<FontFaceEntry> chosen;
    // The first candidate with any installed faces decides, and the face is chosen only from that
    // candidate's list.
    for (const std::string& name : candidates) {
        const std::vector<FontFaceEntry> list = faces(name);
        if (list.empty()) continue;
        chosen = chooseFace(list, target, italic);
        break;
    }
    if (!chosen) chosen = lastResortFace();
    if (!chosen) return std::nullopt;
    // Sizes below 1 are raised to 1 here; shape() puts the requested size back.
    return ResolvedFont{std::move(*chosen), std::max(size, 1.0), weight, italic};
}

std::optional<ResolvedFont> FontDatabase::resolveFont(std::optional<std::string_view> familyList, double size,
                                                      int weight, bool italic) const {
    return resolveFont(expandFamilyCandidates(familyList), size, weight, italic);
}

std::optional<FaceInfo> FontDatabase::match(const FontRequest& request) const {
    const auto font = resolveFont(expandFamilyCandidates(request.families), request.size, request.weight,
                                  request.style != FontStyle::normal);
    if (!font) return std::nullopt;
    return FaceInfo{font->face.path, font->face.index, font->face.family};
}

bool FontDatabase::hasGlyphs(const FontFaceEntry& entry, std::string_view utf8) const {
    std::lock_guard lock(state_->shapingMutex);
    LoadedFace* face = state_->face(entry);
    if (!face) return false;
    for (const auto& ch : decodeUtf8(toValidUtf8(utf8))) {
        if (FT_Get_Char_Index(face->ft, ch.codepoint) == 0) return false;
    }
    return true;
}

ShapedLine FontDatabase::shapeLine(std::span<const LineSegment> segments, std::string_view language,
                                   GlyphOutlines outlines) const {
    // The shaping lock is held for the whole line, since loaded faces, outline caches and fallback
    // lists are shared.
    std::lock_guard lock(state_->shapingMutex);
    ShapedLine line;
    bool firstFace = true;
    double pen = 0;
    hb_buffer_t* buffer = hb_buffer_create();
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const ResolvedFont& font = segments[s].font;
        if (segments[s].utf8.empty()) continue;
        const std::string text = toValidUtf8(segments[s].utf8);
        LoadedFace* own = state_->face(font.face);
        const auto& fallbackFaces = state_->fallbacks(font);
        for (const Run& run : state_->splitIntoRuns(text, own, fallbackFaces)) {
            const FontFaceEntry& entry = run.source == kOwnFace ? font.face : fallbackFaces[run.source].entry;
            LoadedFace* face = run.source == kOwnFace ? own : state_->face(entry);
            // A run whose face cannot be loaded is dropped, and its text gives no glyphs and no
            // advance.
            if (!face) continue;
            const double scale = font.size / face->unitsPerEm;
            // FreeType's descender is negative below the baseline, so it is negated; the line
            // keeps the largest ascent and descent of any face it uses.
            line.ascent = std::max(line.ascent, face->ft->ascender * scale);
            line.descent = std::max(line.descent, -face->ft->descender * scale);
            if (firstFace) {
                const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
                // The x-height comes only from the first face shaped: OS/2 sxHeight from table
                // version 2, otherwise half the size. For example, sxHeight 1062 on a 2048-unit em
                // at size 16 gives about 8.3.
                line.xHeight = os2 && os2->version >= 2 && os2->sxHeight > 0 ? os2->sxHeight * scale : font.size / 2;
                firstFace = false;
            }
            // Synthetic slant is applied only when italic is wanted and the face actually used is
            // not italic, so each fallback face is judged on its own.
            const bool slant = font.italic && !entry.isItalic;
            line.runs.push_back(
                {s, entry, state_->shapeRun(buffer, text, run, *face, font, slant, language, outlines, pen)});
        }
    }
    hb_buffer_destroy(buffer);
    line.advance = pen;
    return line;
}

ShapedText FontDatabase::shape(std::string_view utf8, const FontRequest& request, std::string_view language) const {
    ShapedText shaped;
    auto font = resolveFont(expandFamilyCandidates(request.families), request.size, request.weight,
                            request.style != FontStyle::normal);
    if (!font || utf8.empty()) return shaped;
    font->size = request.size;  // the renderer's own size, below one pixel too
    const LineSegment segment{utf8, *font};
    ShapedLine line = shapeLine({&segment, 1}, language);
    // The runs are flattened into one glyph list in line order, and which face each glyph came
    // from is not kept.
    for (GlyphRun& run : line.runs) {
        for (ShapedGlyph& glyph : run.glyphs) shaped.glyphs.push_back(std::move(glyph));
    }
    shaped.advance = line.advance;
    shaped.ascent = line.ascent;
    shaped.descent = line.descent;
    shaped.xHeight = line.xHeight;
    return shaped;
}

std::vector<std::string> FontDatabase::installedFamilyNames() const {
    return detail::installedFamilyNames(state_->config);
}

std::vector<std::string> FontDatabase::familyNamesInFile(const std::filesystem::path& file) const {
    return detail::familyNamesInFile(file);
}

std::vector<std::string> parseFamilyList(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Using <= lets an empty text or a trailing comma produce one last empty item, which is
    // dropped below.
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view item = text.substr(start, comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t' || item.front() == '\n')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\n')) item.remove_suffix(1);
        // Matching quotes around a whole item are removed, so "'Times New Roman', serif" gives
        // Times New Roman and serif; trimming happens first, so spaces inside the quotes stay.
        if (item.size() >= 2 && (item.front() == '\'' || item.front() == '"') && item.back() == item.front()) {
            item = item.substr(1, item.size() - 2);
        }
        if (!item.empty()) out.emplace_back(item);
        start = comma + 1;
    }
    return out;
}

}  // namespace qv::fonts
