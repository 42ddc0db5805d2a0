#pragma once
// Re-traces a rectangle selected on the canvas: crop the source with a bleed margin,
// convert the crop as an image of its own, splice the result into the parent SVG so
// only the selection changes, and score the spliced document against the source.

#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "base/imaging/rgba_image.h"
#include "engine/pipeline/run_results.h"
#include "base/svg/svg_inspection.h"
#include "engine/vec_bridge/normalized_rect.h"

namespace qv {

struct RegionRetraceRequest {
    std::string parentSVG;
    RGBAImage origRGBA;
    NormalizedRect bboxNorm;
    NativeTraceMode mode = NativeTraceMode::automatic;
    double bleedFraction = 0;
    std::optional<std::string> groupID;
    bool colorSnap = false;
};

struct RegionRetraceResult {
    std::string svgText;
    std::string groupID;
    NormalizedRect bboxNorm;
    NativeTraceMode modeUsed = NativeTraceMode::automatic;
    std::optional<RouteDecision> routeDecision;
    NativeAccuracyMetrics metrics;
    SVGInspectionResult inspection;
    RGBAImage renderedRGBA;
    RGBAImage diffHeatmap;
    double elapsedSeconds = 0;
};

class RegionRetraceError : public std::runtime_error {
  public:
    RegionRetraceError()
        : std::runtime_error(
              "Region bounding box must have positive width and height inside normalized canvas bounds.") {}
};

namespace RegionRetracer {

struct Crop {
    RGBAImage cropped;
    NormalizedRect actualNorm;  // what the whole-pixel crop really covers
};

// Throws NativeRunCancelled when `stop` is triggered between the steps.
RegionRetraceResult retraceRegion(const RegionRetraceRequest& request, NativeVectorizationEngine& engine,
                                  std::stop_token stop);
Crop cropNormalizedRGBA(const RGBAImage& image, const NormalizedRect& rectNorm);
// "region-retrace-N" for the first N whose id="region-retrace-N" is not in the text.
std::string nextGroupID(const std::string& svg);

}  // namespace RegionRetracer
}  // namespace qv
