#pragma once
// The answers of the SVG edit, text and region routes: the resulting SVG with its inspection, a
// PNG preview and, where the route had a source image to compare with, a heat map and metrics.
// Optional fields that hold nothing are left out, never written as null.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/imaging/rgba_image.h"
#include "base/json/record_table.h"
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

template <>
struct RecordTable<ApplySVGResponsePayload> {
    using R = ApplySVGResponsePayload;
    static constexpr std::string_view name = "ApplySVGResponsePayload";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("inspection", &R::inspection),
        field("rendered_png_b64", &R::renderedPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("metrics", &R::metrics),
    };
};

template <>
struct RecordTable<OutlineTextResponsePayload> {
    using R = OutlineTextResponsePayload;
    static constexpr std::string_view name = "OutlineTextResponsePayload";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("outlined_text_count", &R::outlinedTextCount),
        field("generated_path_count", &R::generatedPathCount),
        field("used_ferrox_fallback", &R::usedFerroxFallback),
        field("inspection", &R::inspection),
        field("rendered_png_b64", &R::renderedPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("metrics", &R::metrics),
    };
};

template <>
struct RecordTable<RetypeResponsePayload> {
    using R = RetypeResponsePayload;
    static constexpr std::string_view name = "RetypeResponsePayload";
    static constexpr auto members = std::tuple{
        embedded(&R::retype),
        field("rendered_png_b64", &R::renderedPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("metrics", &R::metrics),
    };
};

// A rectangle as the list [x, y, width, height].
struct RectAsList {
    static void write(nlohmann::json& json, const NormalizedRect& rect);
};

template <>
struct RecordTable<RegionRetraceResponsePayload> {
    using R = RegionRetraceResponsePayload;
    static constexpr std::string_view name = "RegionRetraceResponsePayload";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("group_id", &R::groupID),
        custom<RectAsList>("bbox", &R::bbox),
        field("mode", &R::mode),
        field("route_decision", &R::routeDecision),
        field("inspection", &R::inspection),
        field("rendered_png_b64", &R::renderedPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("metrics", &R::metrics),
        field("elapsed_s", &R::elapsedSeconds),
    };
};

void to_json(nlohmann::json& j, const ApplySVGResponsePayload& payload);
void to_json(nlohmann::json& j, const OutlineTextResponsePayload& payload);
void to_json(nlohmann::json& j, const RetypeResponsePayload& payload);
void to_json(nlohmann::json& j, const RegionRetraceResponsePayload& payload);

}  // namespace qv
