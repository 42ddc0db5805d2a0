#pragma once
// The steps of font matching, for its tests.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fonts/font_database.h"
#include "base/imaging/rgba_image.h"
#include "base/svg/color_utils.h"
#include "engine/text/font_match_result.h"
#include "engine/text/installed_font_families.h"
#include "engine/text/recognized_text_box.h"

namespace qv::FontMatcher {

struct ForegroundAnalysis {
    std::string foregroundHex;
    RGB fgRGB;
    RGB bgRGB{255, 255, 255};
    bool hasOpaqueBG = true;
    geometry::Rect inkRect;  // source pixels
};

// Black ink on white, one grey value 0..255 a pixel, with the ink rectangle inside it.
struct ReferenceEvalImage {
    std::vector<float> grey;
    int width = 0;
    int height = 0;
    double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
};

struct PreFilteredCandidate {
    std::string family;
    int weight = 400;             // CSS weight of the face the pool pair resolved to
    geometry::Rect pathRectAt100;  // ink bounds at 100 px, baseline at y = 0, y down
    std::size_t glyphCount = 0;
    double aspectDiff = 0;
    // Each glyph's ink left edge at 100 px, infinite for a glyph without ink: with them a
    // placement at any size and spacing needs no second setting of the text.
    std::vector<double> glyphLeftsAt100;
};

// Reference pixels; x and y are the SVG text origin, y on the baseline.
struct CandidatePlacement {
    double fontSize = 0;
    double x = 0;
    double y = 0;
    double letterSpacing = 0;
    bool operator==(const CandidatePlacement&) const = default;
};

// Ink and background colours inside the box and the tight ink rectangle; the image must hold
// width x height x 4 bytes.
ForegroundAnalysis analyzeForegroundAndInkRect(const RGBAImage& image, const RecognizedTextBox& box);
// At most 20 pool faces whose text outline is nearest the target aspect, 2 per family.
std::vector<PreFilteredCandidate> prefilterByAspectRatio(std::string_view text, const std::vector<FontPoolEntry>& pool,
                                                         double targetAspect);
// The face itself has a glyph for every character of the text other than white space.
bool fontSupports(const fonts::ResolvedFont& font, std::string_view text);
ReferenceEvalImage buildReferenceEvalImage(const RGBAImage& image, const geometry::Rect& inkRect, RGB fgRGB,
                                           RGB bgRGB, bool hasOpaqueBG);
// Overlap of the two grey images' ink, each pixel judged on its three equal channels.
double computeMaskIoU(const std::vector<float>& refGrey, const std::vector<float>& candGrey);
std::optional<geometry::Rect> renderedInkRect(const std::vector<std::uint8_t>& pixels, std::int64_t width,
                                              std::int64_t height);
// The one-text SVG every probe renders.
std::string probeSVG(std::string_view text, std::string_view family, int weight, const CandidatePlacement& placement,
                     int width, int height);
// The first placement of a candidate: ink as high as the reference's, ink top on the reference's.
CandidatePlacement initialPlacement(const PreFilteredCandidate& candidate, const ReferenceEvalImage& eval);
// 0.55 SSIM + 0.25 edge agreement + 0.20 ink-mask overlap of the probe against the reference;
// none when the rendering fails.
std::optional<double> scoreCandidate(std::string_view text, const PreFilteredCandidate& candidate,
                                     const CandidatePlacement& placement, const ReferenceEvalImage& eval);
// Two more renderings: size scaled to the reference ink height, then the ink's start and bottom
// aligned and, for longer texts, the spacing corrected to the ink width.
CandidatePlacement refinePlacementWithRenderer(std::string_view text, std::string_view family, int weight,
                                               const CandidatePlacement& initial, const ReferenceEvalImage& eval);
FontMatchResult fallbackResult(const std::string& family, const ForegroundAnalysis& analysis, double confidence);

}  // namespace qv::FontMatcher
