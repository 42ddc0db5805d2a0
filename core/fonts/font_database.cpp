/*
 * Resolves font requests through fontconfig into an ordered list of candidate faces, then shapes
 * text by splitting it into runs that each use one candidate, shaping every run with HarfBuzz and
 * turning FreeType glyph outlines into pixel-space commands. All lookups go through State under
 * one mutex: candidate lists are cached per request key, loaded faces per file and face index, and
 * outlines per glyph inside each face, so repeated calls reuse earlier work. Faces are loaded only
 * for candidates already listed, and outlines only for loaded faces.
 */
#include "core/fonts/font_database.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/fonts/utf8_decoder.h"

namespace qv::fonts {

namespace {

// Slant given to upright faces when an italic is asked for and the family has none.
constexpr double kSyntheticSlant = 0.2;

// One fontconfig match: the file and face index to load, whether its slant is anything but roman,
// and a charset copy that State's destructor releases.
struct Candidate {
    std::string path;
    int index = 0;
    std::string family;
    FcCharSet* charset = nullptr;  // owned reference
    bool italic = false;
};

using Outline = std::vector<OutlineCommand>;

// A FreeType face and a HarfBuzz font over the same file and index, both working in font units, so
// positions and outlines reach pixels through one factor, size divided by unitsPerEm; the
// destructor frees both.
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

// Tracks whether a contour is open, so each new moveTo closes the previous one; outline() closes
// the last.
struct DecomposeTarget {
    Outline* out;
    bool open = false;
};

int moveTo(const FT_Vector* to, void* user) {
    auto* target = static_cast<DecomposeTarget*>(user);
    if (target->open) target->out->push_back({OutlineCommand::Kind::close, {}});
    target->out->push_back({OutlineCommand::Kind::moveTo, {double(to->x), double(to->y)}});
    target->open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    static_cast<DecomposeTarget*>(user)->out->push_back({OutlineCommand::Kind::lineTo, {double(to->x), double(to->y)}});
    return 0;
}

// A FreeType conic is a quadratic curve: its control point, then the end point, as quadTo stores
// them.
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

// Size is left out because the candidate list does not depend on it; weight 700, italic, families
// serif and Arial give "700/1/serif/Arial".
std::string requestKey(const FontRequest& request) {
    std::string key = std::to_string(request.weight) + "/" + std::to_string(static_cast<int>(request.style));
    for (const auto& family : request.families) key += "/" + family;
    return key;
}

// The faces generic families stand for; each is asked for before the generic name itself,
// which fontconfig's own aliases then resolve.
const char* genericFamilyFace(std::string_view family) {
    if (family == "serif") return "Times New Roman";
    if (family == "sans-serif") return "Arial";
    if (family == "cursive") return "Comic Sans MS";
    if (family == "fantasy") return "Papyrus";
    if (family == "monospace") return "Courier New";
    return nullptr;
}

// Characters kept in the current run when its face has them: controls and space, no-break space,
// combining diacritical marks, the zero-width joiner and variation selectors.
bool isSpaceOrMark(char32_t c) {
    return c <= 0x20 || c == 0xa0 || (c >= 0x300 && c <= 0x36f) || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f);
}

}  // namespace

struct FontDatabase::State {
    // Guards every member; match and shape hold it for their whole call, which lets a const
    // database fill its caches.
    mutable std::mutex mutex;
    FcConfig* config = nullptr;
    FT_Library library = nullptr;
    // A null entry records a face that failed to load, so later runs skip it without retrying.
    std::map<std::pair<std::string, int>, std::unique_ptr<LoadedFace>> faces;
    std::map<std::string, std::vector<Candidate>> fallbacks;

    // Faces are cleared before the FreeType library they were created from is released.
    ~State() {
        for (auto& [key, list] : fallbacks) {
            for (auto& c : list) FcCharSetDestroy(c.charset);
        }
        faces.clear();
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }

    // For each family its mapped face, if any, is added before the name itself, then weight, slant
    // and scalability; after fontconfig's substitutions, FcFontSort with trimming returns the
    // fonts in order of preference. The list is cached under the request key even when empty.
    const std::vector<Candidate>& candidates(const FontRequest& request) {
        const std::string key = requestKey(request);
        if (const auto it = fallbacks.find(key); it != fallbacks.end()) return it->second;
        FcPattern* pattern = FcPatternCreate();
        for (const auto& family : request.families) {
            if (const char* face = genericFamilyFace(family)) {
                FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
            }
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        }
        // Converts the CSS weight, such as 400, to fontconfig's own weight scale.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
        FcPatternAddInteger(pattern, FC_SLANT,
                            request.style == FontStyle::italic    ? FC_SLANT_ITALIC
                            : request.style == FontStyle::oblique ? FC_SLANT_OBLIQUE
                                                                  : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        std::vector<Candidate> list;
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* font = set->fonts[i];
                FcChar8* file = nullptr;
                FcChar8* family = nullptr;
                FcCharSet* charset = nullptr;
                int index = 0, slant = FC_SLANT_ROMAN;
                if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
                FcPatternGetInteger(font, FC_INDEX, 0, &index);
                FcPatternGetInteger(font, FC_SLANT, 0, &slant);
                FcPatternGetString(font, FC_FAMILY, 0, &family);
                // Fonts without a file or a charset are left out of the list.
                if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
                // The charset is copied because the font set holding it is destroyed below.
                list.push_back({reinterpret_cast<const char*>(file), index,
                                family ? reinterpret_cast<const char*>(family) : "", FcCharSetCopy(charset),
                                slant != FC_SLANT_ROMAN});
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
        return fallbacks.emplace(key, std::move(list)).first->second;
    }

    LoadedFace* face(const Candidate& candidate) {
        const auto key = std::make_pair(candidate.path, candidate.index);
        if (const auto it = faces.find(key); it != faces.end()) return it->second.get();
        auto loaded = std::make_unique<LoadedFace>();
        // The pointer is reset so the LoadedFace destructor does not release it.
        if (FT_New_Face(library, candidate.path.c_str(), candidate.index, &loaded->ft) != 0) {
            loaded->ft = nullptr;
            faces.emplace(key, nullptr);
            return nullptr;
        }
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(candidate.path.c_str());
        // When HarfBuzz cannot read the file, the FreeType face goes away with loaded and a null
        // entry is cached.
        if (!blob) {
            faces.emplace(key, nullptr);
            return nullptr;
        }
        hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(candidate.index));
        hb_blob_destroy(blob);
        loaded->hb = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        // A face reporting zero units per em is treated as 1000, which keeps the scale factor
        // finite.
        const unsigned upem = loaded->ft->units_per_EM ? loaded->ft->units_per_EM : 1000;
        loaded->unitsPerEm = upem;
        hb_font_set_scale(loaded->hb, static_cast<int>(upem), static_cast<int>(upem));
        return faces.emplace(key, std::move(loaded)).first->second.get();
    }

    const Outline& outline(LoadedFace& face, std::uint32_t glyph) {
        if (const auto it = face.outlines.find(glyph); it != face.outlines.end()) return it->second;
        Outline out;
        // Loaded unscaled and unhinted so the commands stay in font units, y up; a glyph that is
        // not an outline gives an empty outline, cached like any other.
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
};

FontDatabase::FontDatabase() : state_(new State) {
    state_->config = FcInitLoadConfigAndFonts();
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

std::optional<FaceInfo> FontDatabase::match(const FontRequest& request) const {
    std::lock_guard lock(state_->mutex);
    const auto& list = state_->candidates(request);
    // The front candidate is fontconfig's best match; no face is loaded for it.
    if (list.empty()) return std::nullopt;
    return FaceInfo{list.front().path, list.front().index, list.front().family};
}

ShapedText FontDatabase::shape(std::string_view utf8, const FontRequest& request, std::string_view language) const {
    std::lock_guard lock(state_->mutex);
    ShapedText shaped;
    const auto& list = state_->candidates(request);
    if (list.empty() || utf8.empty()) return shaped;
    const std::string text = toValidUtf8(utf8);

    // Split the text into runs that take their characters from the same face.
    struct Run {
        std::size_t start, length, candidate;
    };
    std::vector<Run> runs;
    // A space or mark stays with the previous run's face when that face has it, so an accent
    // follows its base letter; otherwise the first candidate that has the character wins, and
    // candidate 0 takes it when none does. Neighbouring characters with the same candidate join
    // one run.
    for (const auto& ch : decodeUtf8(text)) {
        std::size_t chosen = list.size();
        if (!runs.empty() && isSpaceOrMark(ch.codepoint) &&
            FcCharSetHasChar(list[runs.back().candidate].charset, ch.codepoint)) {
            chosen = runs.back().candidate;
        }
        for (std::size_t i = 0; chosen == list.size() && i < list.size(); ++i) {
            if (FcCharSetHasChar(list[i].charset, ch.codepoint)) chosen = i;
        }
        if (chosen == list.size()) chosen = 0;
        if (!runs.empty() && runs.back().candidate == chosen) {
            runs.back().length += ch.length;
        } else {
            runs.push_back({ch.offset, ch.length, chosen});
        }
    }

    // Ascent, descent and x-height come from the first face that loads; a run whose face fails to
    // load is skipped and adds no glyphs or advance.
    bool firstFace = true;
    double pen = 0;
    hb_buffer_t* buffer = hb_buffer_create();
    for (const auto& run : runs) {
        const Candidate& candidate = list[run.candidate];
        LoadedFace* face = state_->face(candidate);
        if (!face) continue;
        const double scale = request.size / face->unitsPerEm;
        if (firstFace) {
            shaped.ascent = face->ft->ascender * scale;
            shaped.descent = -face->ft->descender * scale;
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
            // Only OS/2 tables from version 2 on carry sxHeight; otherwise half the em is used, 6
            // px at size 12.
            shaped.xHeight = os2 && os2->version >= 2 && os2->sxHeight > 0 ? os2->sxHeight * scale : request.size / 2;
            firstFace = false;
        }
        // The shear is synthesised only when italic or oblique is asked for and the chosen face is
        // upright.
        const bool slant = request.style != FontStyle::normal && !candidate.italic;
        hb_buffer_clear_contents(buffer);
        // The whole text is passed as context with just the run's bytes as the item, so shaping at
        // the edges of a run can see the characters beside it, and clusters are byte offsets into
        // text.
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                           static_cast<int>(run.length));
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_language(buffer, hb_language_from_string(language.data(), static_cast<int>(language.size())));
        hb_shape(face->hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            ShapedGlyph glyph;
            glyph.glyphId = infos[i].codepoint;
            glyph.cluster = infos[i].cluster;
            // The pen carries on across runs; y offsets and outline y are negated to turn the
            // font's y-up into the output's y-down.
            glyph.x = pen + positions[i].x_offset * scale;
            glyph.y = -positions[i].y_offset * scale;
            glyph.advance = positions[i].x_advance * scale;
            for (const auto& command : state_->outline(*face, glyph.glyphId)) {
                OutlineCommand scaled = command;
                for (int p = 0; p < 3; ++p) {
                    const double fx = command.points[2 * p], fy = command.points[2 * p + 1];
                    // The shear adds 0.2 times the height to x before scaling: a point at (100,
                    // 500) font units becomes (200, -500) times the scale.
                    scaled.points[2 * p] = (fx + (slant ? kSyntheticSlant * fy : 0)) * scale;
                    scaled.points[2 * p + 1] = -fy * scale;
                }
                glyph.outline.push_back(scaled);
            }
            pen += glyph.advance;
            shaped.glyphs.push_back(std::move(glyph));
        }
    }
    hb_buffer_destroy(buffer);
    shaped.advance = pen;
    return shaped;
}

// Splits on every comma, trims spaces, tabs and newlines, then strips one pair of matching quotes,
// dropping empty items: " 'Times New Roman' , serif," gives Times New Roman and serif.
std::vector<std::string> parseFamilyList(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The <= lets the empty item after a trailing comma be visited and dropped before start passes
    // the end.
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view item = text.substr(start, comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t' || item.front() == '\n')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\n')) item.remove_suffix(1);
        if (item.size() >= 2 && (item.front() == '\'' || item.front() == '"') && item.back() == item.front()) {
            item = item.substr(1, item.size() - 2);
        }
        if (!item.empty()) out.emplace_back(item);
        start = comma + 1;
    }
    return out;
}

}  // namespace qv::fonts
