/*
 * Re-converts a selected rectangle of the source and splices the result into an existing SVG.
 * retraceRegion widens the clamped selection by the bleed, crops whole pixels with
 * cropNormalizedRGBA, encodes the crop as PNG and traces it through the engine with a fixed token
 * budget. The traced SVG goes into the parent together with the selection, the crop's real
 * rectangle and a given or generated group id. The spliced document is then scored against the
 * whole source, turned into a difference heatmap and inspected; the stop token is checked after
 * encoding, tracing and splicing.
 */
#include "engine/pipeline/region_retracer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/rounding.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::RegionRetracer {
namespace {

// Rectangles with a side not above 0.001 of the canvas count as empty.
constexpr double kMinSide = 0.001;
constexpr std::int64_t kCropTokenBudget = 12000;
constexpr double kHeatmapAmplification = 4.0;

void checkStop(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw NativeRunCancelled();
}

bool hasArea(const NormalizedRect& r) {
    return r.width > kMinSide && r.height > kMinSide;
}

}  // namespace

Crop cropNormalizedRGBA(const RGBAImage& image, const NormalizedRect& rectNorm) {
    // Clamping comes first, so a rectangle partly off the canvas is cut to it before the area
    // check.
    const NormalizedRect r = rectNorm.clamped();
    if (!hasArea(r))
        throw RegionRetraceError();
    const std::int64_t w = std::max<std::int64_t>(image.width, 1),
                       h = std::max<std::int64_t>(image.height, 1);
    // The start is floored and the end ceiled so every pixel the rectangle touches is included;
    // e.g. width 100, x 0.123, rect width 0.2 gives x0 12, x1 ceil(32.3) = 33, cw 21.
    const std::int64_t x0 = std::clamp<std::int64_t>(std::int64_t(std::floor(r.x * double(w))), 0, w - 1);
    const std::int64_t y0 = std::clamp<std::int64_t>(std::int64_t(std::floor(r.y * double(h))), 0, h - 1);
    const std::int64_t x1 = std::int64_t(std::ceil((r.x + r.width) * double(w)));
    const std::int64_t y1 = std::int64_t(std::ceil((r.y + r.height) * double(h)));
    // The max with x0 + 1 keeps at least one pixel on each side.
    const std::int64_t cw = std::max(std::min(x1, w), x0 + 1) - x0;
    const std::int64_t ch = std::max(std::min(y1, h), y0 + 1) - y0;

    RGBAImage cropped{std::vector<std::uint8_t>(std::size_t(cw * ch * 4)), cw, ch};
    for (std::int64_t y = 0; y < ch; ++y) {
        const auto* in = image.pixels.data() + std::size_t(((y0 + y) * image.width + x0) * 4);
        std::copy(in, in + cw * 4, cropped.pixels.data() + std::size_t(y * cw * 4));
    }
    // Reports the pixel-aligned rectangle actually cut: in the example 0.12 wide 0.21, not the
    // 0.123 wide 0.2 asked for.
    return {std::move(cropped), NormalizedRect{double(x0) / double(w), double(y0) / double(h),
                                               double(cw) / double(w), double(ch) / double(h)}};
}

std::string nextGroupID(const std::string& svg) {
    // Tries 1, 2, 3 and so on; the test is a plain text search for id="region-retrace-N" with
    // double quotes.
    for (std::int64_t n = 1;; ++n) {
        const std::string id = "region-retrace-" + std::to_string(n);
        if (svg.find("id=\"" + id + "\"") == std::string::npos)
            return id;
    }
}

RegionRetraceResult retraceRegion(const RegionRetraceRequest& request, NativeVectorizationEngine& engine,
                                  std::stop_token stop) {
    const auto started = std::chrono::steady_clock::now();
    const NormalizedRect selection = request.bboxNorm.clamped();
    if (!hasArea(selection))
        throw RegionRetraceError();

    // A NaN or negative bleed becomes 0.
    const double bleed = std::isnan(request.bleedFraction) ? 0.0 : std::max(request.bleedFraction, 0.0);
    NormalizedRect cropRect;
    // The bleed is in normalised units and stops at the canvas edges; e.g. x 0.9, width 0.05,
    // bleed 0.1 gives x 0.8 and width 1.0 - 0.8 = 0.2.
    cropRect.x = std::max(selection.x - bleed, 0.0);
    cropRect.y = std::max(selection.y - bleed, 0.0);
    cropRect.width = std::min(selection.x + selection.width + bleed, 1.0) - cropRect.x;
    cropRect.height = std::min(selection.y + selection.height + bleed, 1.0) - cropRect.y;
    Crop crop = cropNormalizedRGBA(request.origRGBA, cropRect);
    std::vector<std::uint8_t> png = ImageCodec::encodePNG(crop.cropped);
    checkStop(stop);

    const NativeTraceRequest traceRequest(std::move(png), request.mode, request.colorSnap, false,
                                          kCropTokenBudget);
    const NativeTraceResult traced = engine.trace(traceRequest, stop);
    checkStop(stop);

    // An absent, empty or all-space id falls back to a generated one.
    std::string groupID = request.groupID ? std::string(strings::trimAsciiSpace(*request.groupID)) : std::string();
    if (groupID.empty())
        groupID = nextGroupID(request.parentSVG);
    std::string spliced = FerroxVecBridge::clipReplaceRegion(
        request.parentSVG, traced.svgText, selection.clamped(), crop.actualNorm.clamped(), groupID);
    checkStop(stop);

    Scoring::SVGScore score =
        Scoring::scoreSVG(spliced, request.origRGBA, Scoring::kEvalSize, Scoring::kAlphaWeight);
    RGBAImage heatmap = Scoring::makeDiffHeatmap(request.origRGBA, score.renderedRGBA, kHeatmapAmplification);
    SVGInspectionResult inspection = SVGEdit::inspectSVG(spliced);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    RegionRetraceResult result;
    result.svgText = std::move(spliced);
    result.groupID = std::move(groupID);
    result.bboxNorm = selection;
    // The engine's route decision names the mode actually used; without one the requested mode is
    // reported.
    result.modeUsed = traced.routeDecision ? traced.routeDecision->selectedMode : request.mode;
    result.routeDecision = traced.routeDecision;
    result.metrics = score.metrics;
    result.inspection = std::move(inspection);
    result.renderedRGBA = std::move(score.renderedRGBA);
    result.diffHeatmap = std::move(heatmap);
    // Covers the whole call, scoring included, rounded to 4 places.
    result.elapsedSeconds = roundToPlaces(elapsed, 4);
    return result;
}

}  // namespace qv::RegionRetracer
