#pragma once
// The answers of the SVG edit, text and region routes: the resulting SVG with its inspection, a
// PNG preview and, where the route had a source image to compare with, a heat map and metrics.
// Optional fields that hold nothing are left out, never written as null.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/imaging/rgba_image.h"
#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "base/svg/svg_inspection.h"
#include "engine/text/local_retype_result.h"
#include "engine/vec_bridge/normalized_rect.h"

namespace qv {

// Previews and heat maps travel as standard base64 of a PNG whose longer side is at most this:
// enough for an inspector panel, small enough for a JSON answer.
inline constexpr std::int64_t kPreviewMaxDim = 512;
std::string previewPNGBase64(const RGBAImage& image);

struct ApplySVGResponsePayload {
    std::string svgText;
    SVGInspectionResult inspection;
    std::string renderedPngB64;
    std::optional<std::string> diffPngB64;  // only when the request named a stored job
    std::optional<NativeAccuracyMetrics> metrics;
};

struct OutlineTextResponsePayload {
    std::string svgText;
    std::int64_t outlinedTextCount = 0;
    std::int64_t generatedPathCount = 0;
    bool usedFerroxFallback = false;
    SVGInspectionResult inspection;
    std::string renderedPngB64;
    std::optional<std::string> diffPngB64;  // only when the request named a stored job
    std::optional<NativeAccuracyMetrics> metrics;
};

struct RetypeResponsePayload {
    LocalRetypeResult retype;  // svg_text, inspection, the counts, regions and warnings
    std::string renderedPngB64;
    std::string diffPngB64;
    NativeAccuracyMetrics metrics;
};

struct RegionRetraceResponsePayload {
    std::string svgText;
    std::string groupID;
    NormalizedRect bbox;  // written as [x, y, width, height]
    NativeTraceMode mode = NativeTraceMode::automatic;
    std::optional<RouteDecision> routeDecision;  // only after an automatic route
    SVGInspectionResult inspection;
    std::string renderedPngB64;
    std::string diffPngB64;
    NativeAccuracyMetrics metrics;
    double elapsedSeconds = 0;
};

void to_json(nlohmann::json& j, const ApplySVGResponsePayload& payload);
void to_json(nlohmann::json& j, const OutlineTextResponsePayload& payload);
void to_json(nlohmann::json& j, const RetypeResponsePayload& payload);
void to_json(nlohmann::json& j, const RegionRetraceResponsePayload& payload);

}  // namespace qv
