#pragma once
// Editability metrics: how easily a person can edit a document, condensed into one score
// between 0 and 1 from its paths, nodes, curves, element kinds, layers, text and size.

#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv::fabrication {

struct EditabilityMetrics {
    uint64_t path_count = 0;         // shapes of the drawing without its live text
    uint64_t anchor_node_count = 0;  // their path elements other than closes
    double cubic_curve_ratio = 0;    // curved share of the drawing segments, 5 decimals
    uint64_t primitive_diversity = 0;   // distinct drawable element kinds in the markup, 0 to 8
    uint64_t semantic_layer_count = 0;  // distinct ids of groups holding drawables
    uint64_t live_text_count = 0;
    uint64_t embedded_raster_count = 0;
    uint64_t open_paths = 0;
    bool cricut_ready_pass = false;  // ready for a craft cutter, or once its open paths are closed
    uint64_t byte_size = 0;
    double editability_score = 0;  // 0 to 1, 5 decimals
};

}  // namespace qv::fabrication

template <>
struct qv::RecordTable<qv::fabrication::EditabilityMetrics> {
    using R = fabrication::EditabilityMetrics;
    static constexpr std::string_view name = "EditabilityMetrics";
    static constexpr auto members = std::tuple{
        field("path_count", &R::path_count),
        field("anchor_node_count", &R::anchor_node_count),
        field("cubic_curve_ratio", &R::cubic_curve_ratio),
        field("primitive_diversity", &R::primitive_diversity),
        field("semantic_layer_count", &R::semantic_layer_count),
        field("live_text_count", &R::live_text_count),
        field("embedded_raster_count", &R::embedded_raster_count),
        field("open_paths", &R::open_paths),
        field("cricut_ready_pass", &R::cricut_ready_pass),
        field("byte_size", &R::byte_size),
        field("editability_score", &R::editability_score),
    };
};

namespace qv::fabrication {

// Throws FabricationError with "SVG XML parse failed: ...", "Missing root <svg> element" or
// "SVG parse failed: ...".
EditabilityMetrics fabrication_compute_editability(std::string_view svg_text);

// The metrics as one JSON object, members in field order under their field names.
nlohmann::ordered_json editability_metrics_to_json(const EditabilityMetrics& metrics);

}  // namespace qv::fabrication
