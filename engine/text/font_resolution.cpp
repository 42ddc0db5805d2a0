#include "engine/text/font_resolution.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <tuple>

#include "base/strings/strings.h"

namespace qv::TextOutliner {

namespace {

// Glyph bounds kept before all are dropped: a few thousand faces' worth of letters, a few MB.
constexpr std::size_t kKeptGlyphs = 1 << 16;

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
    if (text.starts_with("+-")) return std::nullopt;
    if (text.starts_with('+')) text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Each glyph's ink bounds relative to its pen position, kept per face and size: outlines never
// change, and font matching measures the same letters in every candidate face, line after line.
class GlyphInks {
public:
    // The bounds of every glyph of the line, or none while one of them is not kept.
    std::optional<std::vector<std::optional<PathRect>>> placed(const fonts::ShapedLine& line,
                                                               const fonts::ResolvedFont& font) {
        std::lock_guard lock(mutex_);
        std::vector<std::optional<PathRect>> bounds;
        for (const fonts::GlyphRun& run : line.runs) {
            const auto face = faces_.find(keyOf(run, font));
            for (const fonts::ShapedGlyph& glyph : run.glyphs) {
                if (face == faces_.end()) return std::nullopt;
                const auto ink = face->second.find(glyph.glyphId);
                if (ink == face->second.end()) return std::nullopt;
                bounds.push_back(placedAt(ink->second, glyph));
            }
        }
        return bounds;
    }

    // The bounds of every glyph of a line shaped with its outlines, which are kept.
    std::vector<std::optional<PathRect>> measure(const fonts::ShapedLine& line, const fonts::ResolvedFont& font) {
        std::lock_guard lock(mutex_);
        if (count_ >= kKeptGlyphs) faces_.clear(), count_ = 0;
        std::vector<std::optional<PathRect>> bounds;
        for (const fonts::GlyphRun& run : line.runs) {
            auto& face = faces_[keyOf(run, font)];
            for (const fonts::ShapedGlyph& glyph : run.glyphs) {
                // At the glyph's own origin: its points as the face gives them, nothing added.
                SVGPath outline;
                appendGlyphOutline(outline, glyph, -glyph.x, -glyph.y);
                const auto [ink, added] = face.emplace(glyph.glyphId, outline.pathBoundingBox());
                count_ += added;
                bounds.push_back(placedAt(ink->second, glyph));
            }
        }
        return bounds;
    }

private:
    // A face at a size, slanted or not.
    using FaceKey = std::tuple<std::string, int, double, bool>;

    static FaceKey keyOf(const fonts::GlyphRun& run, const fonts::ResolvedFont& font) {
        return {run.face.path, run.face.index, font.size, font.italic};
    }
    static std::optional<PathRect> placedAt(const std::optional<PathRect>& ink, const fonts::ShapedGlyph& glyph) {
        if (!ink) return std::nullopt;
        return PathRect{glyph.x + ink->x, glyph.y + ink->y, ink->width, ink->height};
    }

    std::mutex mutex_;
    std::map<FaceKey, std::map<std::uint32_t, std::optional<PathRect>>> faces_;
    std::size_t count_ = 0;
};

GlyphInks& glyphInks() {
    static GlyphInks inks;
    return inks;
}

}  // namespace

int parseFontWeight(std::optional<std::string_view> value, int fallback) {
    if (!value) return fallback;
    const std::string word = strings::toLower(strings::trim(*value));
    if (const auto keyword = keywordWeight(word)) return *keyword;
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
            appendGlyphOutline(outlines, glyph, static_cast<double>(measured.glyphCount) * letterSpacing, 0);
            ++measured.glyphCount;
        }
    }
    measured.rect = outlines.pathBoundingBox().value_or(PathRect{});
    if (measured.rect.width == 0 || measured.rect.height == 0) measured.rect = {};
    measured.typographicWidth =
        line.advance + (measured.glyphCount >= 2 ? letterSpacing * static_cast<double>(measured.glyphCount - 1) : 0);
    return measured;
}

std::vector<std::optional<PathRect>> glyphInkBounds(std::string_view text, const fonts::ResolvedFont& font) {
    const fonts::FontDatabase& database = fonts::FontDatabase::shared();
    const fonts::LineSegment segment{text, font};
    GlyphInks& kept = glyphInks();
    if (auto bounds = kept.placed(database.shapeLine({&segment, 1}, "en", fonts::GlyphOutlines::omitted), font)) {
        return *bounds;
    }
    return kept.measure(database.shapeLine({&segment, 1}), font);
}

}  // namespace qv::TextOutliner
