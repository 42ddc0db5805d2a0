#pragma once
// The fabrication audit: what in a document stands in the way of a cutter, plotter or laser,
// as counts, findings for people and one verdict.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv::fabrication {

struct FabricationAudit {
    uint64_t total_paths = 0;  // shapes of the drawing without its live text
    uint64_t total_nodes = 0;  // their path elements other than closes
    uint64_t open_paths = 0;   // their open subpaths
    std::vector<std::string> open_path_ids;  // element id, else "<layer>#<position from 1>"; each once
    uint64_t live_text_count = 0;
    uint64_t embedded_raster_count = 0;
    uint64_t color_count = 0;
    std::vector<std::string> colors;  // "#rrggbb" fills and strokes in order of first use
    bool has_background_rect = false;
    uint64_t unexpanded_strokes = 0;  // shapes with a stroke
    uint64_t use_element_count = 0;
    bool nonzero_viewbox_origin = false;
    uint64_t overlapping_same_color_pairs = 0;  // not counted above 256 shapes
    bool ready_for_cut = false;
    std::vector<std::string> issues;
};

}  // namespace qv::fabrication

template <>
struct qv::RecordTable<qv::fabrication::FabricationAudit> {
    using R = fabrication::FabricationAudit;
    static constexpr std::string_view name = "FabricationAudit";
    static constexpr auto members = std::tuple{
        field("total_paths", &R::total_paths),
        field("total_nodes", &R::total_nodes),
        field("open_paths", &R::open_paths),
        field("open_path_ids", &R::open_path_ids),
        field("live_text_count", &R::live_text_count),
        field("embedded_raster_count", &R::embedded_raster_count),
        field("color_count", &R::color_count),
        field("colors", &R::colors),
        field("has_background_rect", &R::has_background_rect),
        field("unexpanded_strokes", &R::unexpanded_strokes),
        field("use_element_count", &R::use_element_count),
        field("nonzero_viewbox_origin", &R::nonzero_viewbox_origin),
        field("overlapping_same_color_pairs", &R::overlapping_same_color_pairs),
        field("ready_for_cut", &R::ready_for_cut),
        field("issues", &R::issues),
    };
};

namespace qv::fabrication {

// Throws FabricationError with "SVG XML parse failed: ..." or "SVG parse failed: ...".
FabricationAudit fabrication_audit_svg(std::string_view svg_text);

// The audit as one JSON object, members in field order under their field names.
nlohmann::ordered_json fabrication_audit_to_json(const FabricationAudit& audit);

// A craft cutter takes the document: something to cut and no open path, raster or live text.
bool audit_cricut_ready(const FabricationAudit& audit);

}  // namespace qv::fabrication
