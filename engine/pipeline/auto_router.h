#pragma once
// The automatic router: cheap statistics on a small copy of the source decide
// between the tracer (photographs, gradients, texture) and the accurate model mode,
// and pick the tracer preset kept for the tracer path or a later fallback.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/imaging/rgba_image.h"
#include "base/json/record_table.h"
#include "engine/pipeline/native_engine_protocol.h"

namespace qv {

enum class FacetorPreset { defaultPreset, bwLineArt, photoDetailed };

std::string_view rawValue(FacetorPreset preset);
// Exactly "default", "bw_line_art" or "photo_detailed".
std::optional<FacetorPreset> facetorPresetFromRaw(std::string_view raw);

// The tracing engine's parameters of each preset.
int filterSpeckle(FacetorPreset preset);
int colorPrecision(FacetorPreset preset);
int layerDifference(FacetorPreset preset);
int pathPrecision(FacetorPreset preset);

struct RoutingFeatures {
    std::int64_t quantizedColorCount = 0;
    double gradientSmoothnessRatio = 0;
    double sobelTextureDensity = 0;
    double monochromeInkRatio = 0;
    double alphaFraction = 0;

    bool operator==(const RoutingFeatures&) const = default;
};

struct RouteDecision {
    NativeTraceMode selectedMode = NativeTraceMode::accurate;
    FacetorPreset facetorPreset = FacetorPreset::defaultPreset;
    std::string reason;
    double confidence = 0;
    double elapsedMs = 0;
    RoutingFeatures features;

    bool operator==(const RouteDecision&) const = default;

    // The route chip's text.
    std::string shortLabel() const;
};

namespace AutoRouter {

inline constexpr std::string_view kPhotographicReason =
    "Rich photographic gradients or dense texture detected — routing to Vurur Arizu";
inline constexpr std::string_view kLineArtReason = "Monochrome line art detected — semantic model structure";
inline constexpr std::string_view kFlatGeometryReason = "Clean flat geometry detected — semantic model layers";

struct MeasurementSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const MeasurementSize&) const = default;
};

// The size of the copy the statistics are measured on: at most 160 pixels a side,
// never enlarged, at least 3 a side.
MeasurementSize measurementSize(std::int64_t width, std::int64_t height);

// Measured on a copy of at most 160 pixels a side. A pixel buffer shorter than
// width * height * 4 bytes measures as a fully transparent image.
RoutingFeatures analyzeRoutingFeatures(const RGBAImage& rgba);
// The decision rules alone, for features already measured.
RouteDecision decide(const RoutingFeatures& features, double elapsedMs);
RouteDecision route(const RGBAImage& rgba);

}  // namespace AutoRouter

template <>
struct RawValues<FacetorPreset> {
    static constexpr std::string_view noun = "tracer preset";
    static std::string_view rawValue(FacetorPreset preset) { return qv::rawValue(preset); }
    static std::optional<FacetorPreset> fromRaw(std::string_view raw) { return facetorPresetFromRaw(raw); }
};

template <>
struct RecordTable<RoutingFeatures> {
    using R = RoutingFeatures;
    static constexpr std::string_view name = "RoutingFeatures";
    static constexpr auto members = std::tuple{
        field("quantized_color_count", &R::quantizedColorCount),
        field("gradient_smoothness_ratio", &R::gradientSmoothnessRatio),
        field("sobel_texture_density", &R::sobelTextureDensity),
        field("monochrome_ink_ratio", &R::monochromeInkRatio),
        field("alpha_fraction", &R::alphaFraction),
    };
};

template <>
struct RecordTable<RouteDecision> {
    using R = RouteDecision;
    static constexpr std::string_view name = "RouteDecision";
    static constexpr auto members = std::tuple{
        field("selected_mode", &R::selectedMode),
        field("facetor_preset", &R::facetorPreset),
        field("reason", &R::reason),
        field("confidence", &R::confidence),
        field("elapsed_ms", &R::elapsedMs),
        field("features", &R::features),
    };
};

// Read as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& j, FacetorPreset preset);
void to_json(nlohmann::ordered_json& j, FacetorPreset preset);
void from_json(const nlohmann::json& j, FacetorPreset& preset);
void from_json(const nlohmann::ordered_json& j, FacetorPreset& preset);

void to_json(nlohmann::json& j, const RoutingFeatures& features);
void to_json(nlohmann::ordered_json& j, const RoutingFeatures& features);
void from_json(const nlohmann::json& j, RoutingFeatures& features);
void from_json(const nlohmann::ordered_json& j, RoutingFeatures& features);

void to_json(nlohmann::json& j, const RouteDecision& decision);
void to_json(nlohmann::ordered_json& j, const RouteDecision& decision);
void from_json(const nlohmann::json& j, RouteDecision& decision);
void from_json(const nlohmann::ordered_json& j, RouteDecision& decision);

}  // namespace qv
