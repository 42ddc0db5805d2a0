/*
 * Turns CSS font-weight text into a numeric weight and measures text shaped as one line by the
 * shared font database. measurePathBounds draws every glyph outline, offset by letter spacing, to
 * get an ink box plus ascent, descent and a typographic width. glyphInkBounds gives one ink box
 * per glyph, with no spacing applied.
 */
#include "core/text/font_resolution.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/svg/text_utils.h"

namespace qv::TextOutliner {

namespace {

// Looks up the exact lower-cased word; any spelling not in the table, such as "semi-bold", gives
// none.
std::optional<int> keywordWeight(const std::string& word) {
    static const std::map<std::string, int, std::less<>> weights = {
        {"thin", 100},      {"hairline", 100}, {"extralight", 200}, {"ultralight", 200}, {"light", 300},
        {"normal", 400},    {"regular", 400},  {"book", 400},       {"medium", 500},     {"semibold", 600},
        {"demibold", 600},  {"bold", 700},     {"extrabold", 800},  {"ultrabold", 800},  {"heavy", 800},
        {"black", 900}};
    if (const auto it = weights.find(word); it != weights.end()) return it->second;
    return std::nullopt;
}

// A decimal integer with an optional sign and nothing else.
std::optional<long long> decimalInteger(std::string_view text) {
    // Rejected explicitly because, once the '+' was stripped, from_chars would accept the
    // remaining "-5".
    if (text.starts_with("+-")) return std::nullopt;
    if (text.starts_with('+')) text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, overflow and trailing characters all fail, so "+", "400.5" and "400px" give
    // none.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

int parseFontWeight(std::optional<std::string_view> value, int fallback) {
    if (!value) return fallback;
    const std::string word = svgtext::toLower(svgtext::trim(*value));
    if (const auto keyword = keywordWeight(word)) return *keyword;
    // Keywords are tried first. Integers are clamped, so "950" gives 900 and "-3" gives 100.
    if (const auto number = decimalInteger(word)) return static_cast<int>(std::clamp<long long>(*number, 100, 900));
    return fallback;
}

TextMeasurement measurePathBounds(std::string_view text, const fonts::ResolvedFont& font, double letterSpacing) {
    const fonts::LineSegment segment{text, font};
    const fonts::ShapedLine line = fonts::FontDatabase::shared().shapeLine({&segment, 1});
    TextMeasurement measured;
    measured.ascent = line.ascent;
    measured.descent = line.descent;
    SVGPath outlines;
    for (const fonts::GlyphRun& run : line.runs) {
        for (const fonts::ShapedGlyph& glyph : run.glyphs) {
            // The glyph at index n is shifted right by n × letterSpacing; for example, with
            // spacing 2 the fourth glyph moves by 6.
            appendGlyphOutline(outlines, glyph, static_cast<double>(measured.glyphCount) * letterSpacing, 0);
            ++measured.glyphCount;
        }
    }
    measured.rect = outlines.pathBoundingBox().value_or(PathRect{});
    // Text with no ink, such as only spaces, leaves an empty rect instead of a degenerate one.
    if (measured.rect.width == 0 || measured.rect.height == 0) measured.rect = {};
    // Spacing is added only between glyphs: 5 glyphs at spacing 2 add 8 to the advance, while 0 or
    // 1 glyph add nothing.
    measured.typographicWidth =
        line.advance + (measured.glyphCount >= 2 ? letterSpacing * static_cast<double>(measured.glyphCount - 1) : 0);
    return measured;
}

std::vector<std::optional<PathRect>> glyphInkBounds(std::string_view text, const fonts::ResolvedFont& font) {
    const fonts::LineSegment segment{text, font};
    const fonts::ShapedLine line = fonts::FontDatabase::shared().shapeLine({&segment, 1});
    std::vector<std::optional<PathRect>> bounds;
    for (const fonts::GlyphRun& run : line.runs) {
        for (const fonts::ShapedGlyph& glyph : run.glyphs) {
            SVGPath outline;
            appendGlyphOutline(outline, glyph, 0, 0);
            // An entry is kept even for a glyph without an outline, so indices stay aligned with
            // the shaped glyphs.
            bounds.push_back(outline.pathBoundingBox());
        }
    }
    return bounds;
}

}  // namespace qv::TextOutliner
