#pragma once
// The one font layer of the system: fontconfig finds families and fallbacks, HarfBuzz shapes,
// FreeType supplies outlines. One database per process, built on first use and read-only
// afterwards (fonts installed later are not seen); safe to use from several threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fonts {

enum class FontStyle { normal, italic, oblique };

struct FontRequest {
    // Preferred families in order. Generic names stand for "Times New Roman" (serif), "Arial"
    // (sans-serif), "Comic Sans MS" (cursive), "Papyrus" (fantasy) and "Courier New"
    // (monospace) first; those and all other names resolve through fontconfig's aliases.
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

// Outline commands in pixels, y growing downwards, relative to the glyph's pen position.
struct OutlineCommand {
    enum class Kind { moveTo, lineTo, quadTo, cubicTo, close };
    Kind kind = Kind::moveTo;
    double points[6] = {};  // x, y pairs: one for move/line, two for quad, three for cubic
};

struct ShapedGlyph {
    std::uint32_t glyphId = 0;
    std::uint32_t cluster = 0;  // byte offset of the first character (invalid bytes count as U+FFFD)
    double x = 0;               // pen position in pixels from the start of the text
    double y = 0;
    double advance = 0;
    std::vector<OutlineCommand> outline;
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;  // in visual order
    double advance = 0;               // total advance width in pixels
    double ascent = 0;                // of the first face used, in pixels, positive
    double descent = 0;               // positive below the baseline
    double xHeight = 0;               // height of lower-case letters (half an em when the font does not say)
};

class FontDatabase {
public:
    // The process-wide database; the first call builds it.
    static const FontDatabase& shared();

    FontDatabase(const FontDatabase&) = delete;
    FontDatabase& operator=(const FontDatabase&) = delete;
    ~FontDatabase();

    // The face that best matches the request, or nullopt when no font is installed.
    std::optional<FaceInfo> match(const FontRequest& request) const;
    // Shapes UTF-8 text left to right, taking each character from the first face of the
    // request's fallback list that has it. Invalid UTF-8 bytes shape as U+FFFD.
    ShapedText shape(std::string_view utf8, const FontRequest& request, std::string_view language = "en") const;

private:
    FontDatabase();
    struct State;
    State* state_;
};

// Splits a CSS font-family list ("'Times New Roman', serif") into names.
std::vector<std::string> parseFamilyList(std::string_view text);

}  // namespace qv::fonts
