#include "engine/text/font_matcher.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/strings/strings.h"
#include "engine/text/font_matcher_p.h"
#include "engine/text/font_resolution.h"

namespace qv::FontMatcher {

namespace {

// The family answered when nothing is installed at all.
constexpr const char* kLastResortFamily = "Helvetica Neue";
// The fallback's guesses: a middle weight, and the size of a typical face's caps.
constexpr int kFallbackWeight = 600;
constexpr double kFallbackSizePerInkHeight = 1.35;
constexpr double kFallbackCandidateScore = 0.5;
// Ink smaller than this in either direction is too little to tell faces apart.
constexpr double kMinimumInkSide = 4;
// The prefilter: faces within this relative aspect error are close; with this many close ones
// the far ones are not rendered at all.
constexpr double kCloseAspect = 0.25;
constexpr std::size_t kEnoughCloseCandidates = 6;
// Renderings per match, and per family: two weights tell a family's regular from its bold.
constexpr std::size_t kMaxCandidates = 20;
constexpr std::size_t kMaxPerFamily = 2;
constexpr std::size_t kTopCandidates = 3;
// Outlines are measured at this size, where rounding is far below a pixel.
constexpr double kMeasureSize = 100;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

double roundTo4(double value) { return std::round(value * 10000) / 10000; }

// The text's ink at 100 px in the face: the union of the glyphs' and each glyph's left edge.
PreFilteredCandidate measuredAt100(std::string_view text, const fonts::ResolvedFont& font) {
    PreFilteredCandidate candidate;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const std::optional<geometry::Rect>& glyph : TextOutliner::glyphInkBounds(text, font)) {
        candidate.glyphLeftsAt100.push_back(glyph ? glyph->x : INFINITY);
        ++candidate.glyphCount;
        if (!glyph) continue;
        minX = std::min(minX, glyph->x), maxX = std::max(maxX, glyph->right());
        minY = std::min(minY, glyph->y), maxY = std::max(maxY, glyph->bottom());
    }
    if (maxX > minX && maxY > minY) candidate.pathRectAt100 = {minX, minY, maxX - minX, maxY - minY};
    return candidate;
}

struct ScoredEntry {
    PreFilteredCandidate candidate;
    double score;
    CandidatePlacement placement;
};

FontMatchResult assemble(const ScoredEntry& best, std::vector<FontMatchCandidate> top, const ForegroundAnalysis& analysis,
                         const CandidatePlacement& placement, const ReferenceEvalImage& eval) {
    FontMatchResult result;
    result.bestFamily = best.candidate.family;
    result.bestWeight = best.candidate.weight;
    result.topCandidates = std::move(top);
    result.foregroundHex = analysis.foregroundHex;
    result.inkPixelRect = analysis.inkRect;
    result.fontSizePerInkHeight = placement.fontSize / eval.inkHeight;
    result.originOffsetXRatio = (placement.x - eval.inkX) / std::max(eval.inkWidth, 1.0);
    result.baselineOffsetYRatio = (placement.y - (eval.inkY + eval.inkHeight)) / eval.inkHeight;
    result.letterSpacingPerInkHeight = placement.letterSpacing / eval.inkHeight;
    result.confidence = std::clamp(best.score, 0.0, 1.0);
    return result;
}

}  // namespace

bool fontSupports(const fonts::ResolvedFont& font, std::string_view text) {
    std::string visible;
    for (const char c : text) {
        if (!isBlank(c)) visible += c;
    }
    return visible.empty() || fonts::FontDatabase::shared().hasGlyphs(font.face, visible);
}

std::vector<PreFilteredCandidate> prefilterByAspectRatio(std::string_view text, const std::vector<FontPoolEntry>& pool,
                                                         double targetAspect) {
    const fonts::FontDatabase& database = fonts::FontDatabase::shared();
    std::vector<PreFilteredCandidate> measured;
    // Blank text has no ink to compare (the shaper would draw a line break as a missing-glyph box).
    if (std::all_of(text.begin(), text.end(), isBlank)) return measured;
    for (const FontPoolEntry& entry : pool) {
        const auto font = database.resolveFont(std::string_view(entry.family), kMeasureSize, entry.weight, false);
        if (!font || !fontSupports(*font, text)) continue;
        PreFilteredCandidate candidate = measuredAt100(text, *font);
        if (!(candidate.pathRectAt100.width > 1 && candidate.pathRectAt100.height > 1)) continue;
        candidate.family = entry.family;
        // The face's own weight, not the pool's: a family of regular and bold reaches its bold
        // face from 500 too, and CSS renderers would draw 500 in the regular face.
        candidate.weight = fonts::cssWeightOfTrait(font->face.weightTrait);
        candidate.aspectDiff = std::abs(candidate.pathRectAt100.width / candidate.pathRectAt100.height - targetAspect) /
                               std::max(targetAspect, 0.001);
        measured.push_back(std::move(candidate));
    }

    const auto closeCount = std::count_if(measured.begin(), measured.end(),
                                          [](const PreFilteredCandidate& c) { return c.aspectDiff <= kCloseAspect; });
    if (static_cast<std::size_t>(closeCount) >= kEnoughCloseCandidates) {
        std::erase_if(measured, [](const PreFilteredCandidate& c) { return c.aspectDiff > kCloseAspect; });
    }
    std::stable_sort(measured.begin(), measured.end(),
                     [](const PreFilteredCandidate& a, const PreFilteredCandidate& b) { return a.aspectDiff < b.aspectDiff; });

    std::vector<PreFilteredCandidate> kept;
    std::map<std::string, std::size_t> perFamily;
    for (PreFilteredCandidate& candidate : measured) {
        if (kept.size() >= kMaxCandidates) break;
        std::size_t& count = perFamily[strings::toLower(candidate.family)];
        if (count >= kMaxPerFamily) continue;
        ++count;
        kept.push_back(std::move(candidate));
    }
    return kept;
}

FontMatchResult fallbackResult(const std::string& family, const ForegroundAnalysis& analysis, double confidence) {
    FontMatchResult result;
    result.bestFamily = family;
    result.bestWeight = kFallbackWeight;
    result.topCandidates = {{family, kFallbackWeight, kFallbackCandidateScore}};
    result.foregroundHex = analysis.foregroundHex;
    result.inkPixelRect = analysis.inkRect;
    result.fontSizePerInkHeight = kFallbackSizePerInkHeight;
    result.confidence = confidence;
    return result;
}

FontMatchResult match(std::string_view text, const RGBAImage& image, const RecognizedTextBox& ocrBox) {
    const std::vector<std::string> installed = availableLocalFontFamilies();
    const std::string fallbackFamily = installed.empty() ? kLastResortFamily : installed.front();

    // An image without the pixels its size promises is answered without reading it.
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() < static_cast<std::size_t>(image.width * image.height) * 4) {
        ForegroundAnalysis unread;
        unread.fgRGB = {28, 28, 30};
        unread.foregroundHex = ColorUtils::rgbToHex(unread.fgRGB);
        unread.inkRect = {ocrBox.x, ocrBox.y, ocrBox.width, ocrBox.height};
        return fallbackResult(fallbackFamily, unread, ocrBox.confidence);
    }

    const ForegroundAnalysis analysis = analyzeForegroundAndInkRect(image, ocrBox);
    const double targetAspect = analysis.inkRect.width / std::max(analysis.inkRect.height, 1.0);
    const std::vector<PreFilteredCandidate> candidates =
        prefilterByAspectRatio(text, buildCandidatePool(installed), targetAspect);
    if (candidates.empty() || analysis.inkRect.width < kMinimumInkSide || analysis.inkRect.height < kMinimumInkSide) {
        return fallbackResult(fallbackFamily, analysis, ocrBox.confidence);
    }

    const ReferenceEvalImage eval =
        buildReferenceEvalImage(image, analysis.inkRect, analysis.fgRGB, analysis.bgRGB, analysis.hasOpaqueBG);
    std::vector<ScoredEntry> scored;
    for (const PreFilteredCandidate& candidate : candidates) {
        const CandidatePlacement placement = initialPlacement(candidate, eval);
        if (const auto score = scoreCandidate(text, candidate, placement, eval)) {
            scored.push_back({candidate, *score, placement});
        }
    }
    if (scored.empty()) return fallbackResult(fallbackFamily, analysis, ocrBox.confidence);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const ScoredEntry& a, const ScoredEntry& b) { return a.score > b.score; });

    std::vector<FontMatchCandidate> top;
    std::set<std::string> takenFamilies;
    for (const ScoredEntry& entry : scored) {
        if (top.size() >= kTopCandidates) break;
        if (!takenFamilies.insert(strings::toLower(entry.candidate.family)).second) continue;
        top.push_back({entry.candidate.family, entry.candidate.weight, roundTo4(entry.score)});
    }
    const ScoredEntry& best = scored.front();
    const CandidatePlacement refined =
        refinePlacementWithRenderer(text, best.candidate.family, best.candidate.weight, best.placement, eval);
    return assemble(best, std::move(top), analysis, refined, eval);
}

}  // namespace qv::FontMatcher
