#pragma once
// The one font layer of the system: fontconfig finds families, faces and fallbacks, HarfBuzz
// shapes, FreeType supplies outlines. One database per process, built on first use (fonts
// installed later are not seen); every member is safe to call from several threads at once.
//
// Faces are chosen by the rules of font_face_choice.h: a family list expands into candidate
// families, the first candidate with installed faces decides, and among its faces the one
// nearest the asked weight and slant wins. Rendering, text outlining and font matching all go
// through resolveFont, so they draw a given description with the same face.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fonts/font_face_choice.h"

namespace qv::fonts {

enum class FontStyle { normal, italic, oblique };

struct FontRequest {
    // Preferred families in order, as a CSS font-family list names them; they expand through
    // expandFamilyCandidates.
    std::vector<std::string> families;
    int weight = 400;  // CSS weights, 100..900
    FontStyle style = FontStyle::normal;
    double size = 12;  // pixels per em
};

struct FaceInfo {
    std::string path;
    int index = 0;
    std::string family;
    bool operator==(const FaceInfo&) const = default;
};

// A chosen face at a size, with what was asked of it: the weight and slant also pick the
// fallback faces for characters the face lacks, and an upright face asked for italic is slanted.
struct ResolvedFont {
    FontFaceEntry face;
    double size = 12;  // pixels per em, at least 1
    int weight = 400;  // CSS weight asked for
    bool italic = false;
};

// Outline commands in pixels, y growing downwards, relative to the glyph's pen position.
struct OutlineCommand {
    enum class Kind { moveTo, lineTo, quadTo, cubicTo, close };
    Kind kind = Kind::moveTo;
    double points[6] = {};  // x, y pairs: one for move/line, two for quad, three for cubic
};

struct ShapedGlyph {
    std::uint32_t glyphId = 0;
    std::uint32_t cluster = 0;  // byte offset of the first character in its text (invalid bytes count as U+FFFD)
    double x = 0;               // pen position in pixels from the start of the line
    double y = 0;               // offset from the baseline in pixels, y down
    double advance = 0;
    std::vector<OutlineCommand> outline;
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;  // in visual order
    double advance = 0;               // total advance width in pixels
    double ascent = 0;                // the largest of the faces used, in pixels, positive
    double descent = 0;               // positive below the baseline
    double xHeight = 0;               // height of lower-case letters (half an em when the font does not say)
};

// Whether shaping supplies each glyph's outline.
enum class GlyphOutlines { included, omitted };

// One piece of a line set in one resolved font.
struct LineSegment {
    std::string_view utf8;
    ResolvedFont font;
};

// Consecutive glyphs of one segment drawn from one face: the segment's own, or the fallback face
// that had the characters the segment's face lacks.
struct GlyphRun {
    std::size_t segment = 0;  // index into the segments shaped
    FontFaceEntry face;
    std::vector<ShapedGlyph> glyphs;  // clusters are byte offsets into the segment's text
};

struct ShapedLine {
    std::vector<GlyphRun> runs;  // in line order
    double advance = 0;          // total advance width in pixels
    double ascent = 0;           // the largest of the faces used, positive
    double descent = 0;          // the largest of the faces used, positive below the baseline
    double xHeight = 0;          // of the first face used
};

class FontDatabase {
public:
    // The process-wide database; the first call builds it.
    static const FontDatabase& shared();

    FontDatabase(const FontDatabase&) = delete;
    FontDatabase& operator=(const FontDatabase&) = delete;
    ~FontDatabase();

    // The installed outline faces of a family, compared without regard to case, as CSS finds
    // them: a name with no faces of its own takes those of the first installed family the
    // configuration binds strongly to it ("Arial" reaching "Liberation Sans"); a generic name
    // ("serif", "monospace") those of the family the configuration matches for it; an unknown
    // name gets none, so that a family list walks on to its next name.
    // Answers, empty ones too, are kept for the life of the process.
    std::vector<FontFaceEntry> faces(std::string_view family) const;
    // The regular face of the configuration's sans-serif family: the face of last resort when no
    // candidate family is installed. None only when no font is installed at all.
    std::optional<FontFaceEntry> lastResortFace() const;
    // The face for already expanded candidate families (expandFamilyCandidates): the first
    // candidate with faces decides and chooseFace picks among them; the last-resort face when no
    // candidate has any. The size is raised to at least 1. None only without any font.
    std::optional<ResolvedFont> resolveFont(std::span<const std::string> candidates, double size, int weight,
                                            bool italic) const;
    // resolveFont for a CSS font-family list.
    std::optional<ResolvedFont> resolveFont(std::optional<std::string_view> familyList, double size, int weight,
                                            bool italic) const;

    // Whether the face itself, without fallbacks, has a glyph for every character of the text
    // (invalid bytes count as U+FFFD); false when the face cannot be opened.
    bool hasGlyphs(const FontFaceEntry& face, std::string_view utf8) const;

    // The face resolveFont gives for the request, or nullopt when no font is installed.
    std::optional<FaceInfo> match(const FontRequest& request) const;
    // Shapes segments left to right as one line, each segment with HarfBuzz in its own face;
    // characters that face lacks come from the first fallback face that has them. Invalid UTF-8
    // bytes shape as U+FFFD. Without outlines the glyphs' outline lists stay empty, for callers
    // that only place glyphs.
    ShapedLine shapeLine(std::span<const LineSegment> segments, std::string_view language = "en",
                         GlyphOutlines outlines = GlyphOutlines::included) const;
    // Shapes one text in the face resolveFont gives for the request.
    ShapedText shape(std::string_view utf8, const FontRequest& request, std::string_view language = "en") const;

    // The first family name of every installed face, each name once, in no particular order.
    std::vector<std::string> installedFamilyNames() const;
    // The first family name of each face in one font file; empty when it is not a font.
    std::vector<std::string> familyNamesInFile(const std::filesystem::path& file) const;

private:
    FontDatabase();
    struct State;
    State* state_;
};

// Splits a CSS font-family list ("'Times New Roman', serif") into names.
std::vector<std::string> parseFamilyList(std::string_view text);

}  // namespace qv::fonts
