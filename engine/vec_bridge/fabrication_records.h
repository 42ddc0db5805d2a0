#pragma once
// The records of cut-ready preparation, the fabrication audit and the editability metrics as
// the rest of the system holds them. JSON keys are the snake_case names of the library.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

// What cut-ready preparation does. All eight keys are always written.
struct FabricationOptions {
    bool closeOpenPaths = true;
    double simplifyTolerance = 0.0;  // document units; 0 or less: no simplification
    bool stripBackground = false;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    bool normalizeViewbox = true;  // carried to the library, which always starts the view box at 0 0
    bool outlineText = false;      // live text becomes shapes; otherwise it stays live text

    friend bool operator==(const FabricationOptions&, const FabricationOptions&) = default;
};

// What stands in the way of cutting a document (see the library's fabrication audit).
struct FabricationAudit {
    int64_t totalPaths = 0;
    int64_t totalNodes = 0;
    int64_t openPaths = 0;
    std::vector<std::string> openPathIds;
    int64_t liveTextCount = 0;
    int64_t embeddedRasterCount = 0;
    int64_t colorCount = 0;
    std::vector<std::string> colors;
    bool hasBackgroundRect = false;
    int64_t unexpandedStrokes = 0;
    int64_t useElementCount = 0;
    bool nonzeroViewboxOrigin = false;
    int64_t overlappingSameColorPairs = 0;
    bool readyForCut = false;
    std::vector<std::string> issues;

    friend bool operator==(const FabricationAudit&, const FabricationAudit&) = default;
};

// How editable a document is; `editabilityScore` runs from 0 to 1.
struct EditabilityMetrics {
    int64_t pathCount = 0;
    int64_t anchorNodeCount = 0;
    double cubicCurveRatio = 0;
    int64_t primitiveDiversity = 0;
    int64_t semanticLayerCount = 0;
    int64_t liveTextCount = 0;
    int64_t embeddedRasterCount = 0;
    int64_t openPaths = 0;
    bool cricutReadyPass = false;
    int64_t byteSize = 0;
    double editabilityScore = 0;

    friend bool operator==(const EditabilityMetrics&, const EditabilityMetrics&) = default;
};

template <>
struct RecordTable<FabricationOptions> {
    static constexpr std::string_view name = "FabricationOptions";
    static constexpr auto members = std::tuple{
        field("close_open_paths", &FabricationOptions::closeOpenPaths),
        field("simplify_tolerance", &FabricationOptions::simplifyTolerance),
        field("strip_background", &FabricationOptions::stripBackground),
        field("expand_strokes", &FabricationOptions::expandStrokes),
        field("weld_same_color", &FabricationOptions::weldSameColor),
        field("knockout_overlaps", &FabricationOptions::knockoutOverlaps),
        field("normalize_viewbox", &FabricationOptions::normalizeViewbox),
        field("outline_text", &FabricationOptions::outlineText),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

template <>
struct RecordTable<FabricationAudit> {
    static constexpr std::string_view name = "FabricationAudit";
    static constexpr auto members = std::tuple{
        field("total_paths", &FabricationAudit::totalPaths),
        field("total_nodes", &FabricationAudit::totalNodes),
        field("open_paths", &FabricationAudit::openPaths),
        field("open_path_ids", &FabricationAudit::openPathIds),
        field("live_text_count", &FabricationAudit::liveTextCount),
        field("embedded_raster_count", &FabricationAudit::embeddedRasterCount),
        field("color_count", &FabricationAudit::colorCount),
        field("colors", &FabricationAudit::colors),
        field("has_background_rect", &FabricationAudit::hasBackgroundRect),
        field("unexpanded_strokes", &FabricationAudit::unexpandedStrokes),
        field("use_element_count", &FabricationAudit::useElementCount),
        field("nonzero_viewbox_origin", &FabricationAudit::nonzeroViewboxOrigin),
        field("overlapping_same_color_pairs", &FabricationAudit::overlappingSameColorPairs),
        field("ready_for_cut", &FabricationAudit::readyForCut),
        field("issues", &FabricationAudit::issues),
    };
};

template <>
struct RecordTable<EditabilityMetrics> {
    static constexpr std::string_view name = "EditabilityMetrics";
    static constexpr auto members = std::tuple{
        field("path_count", &EditabilityMetrics::pathCount),
        field("anchor_node_count", &EditabilityMetrics::anchorNodeCount),
        field("cubic_curve_ratio", &EditabilityMetrics::cubicCurveRatio),
        field("primitive_diversity", &EditabilityMetrics::primitiveDiversity),
        field("semantic_layer_count", &EditabilityMetrics::semanticLayerCount),
        field("live_text_count", &EditabilityMetrics::liveTextCount),
        field("embedded_raster_count", &EditabilityMetrics::embeddedRasterCount),
        field("open_paths", &EditabilityMetrics::openPaths),
        field("cricut_ready_pass", &EditabilityMetrics::cricutReadyPass),
        field("byte_size", &EditabilityMetrics::byteSize),
        field("editability_score", &EditabilityMetrics::editabilityScore),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

// Writing fails with RecordEncodingError for a number that is not finite; reading requires
// every key (optional fields excepted) with a value of its own type, and ignores other keys.
void to_json(nlohmann::json& json, const FabricationOptions& options);
void from_json(const nlohmann::json& json, FabricationOptions& options);
void to_json(nlohmann::json& json, const FabricationAudit& audit);
void from_json(const nlohmann::json& json, FabricationAudit& audit);
void to_json(nlohmann::json& json, const EditabilityMetrics& metrics);
void from_json(const nlohmann::json& json, EditabilityMetrics& metrics);

}  // namespace qv
