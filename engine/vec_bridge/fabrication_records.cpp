#include "engine/vec_bridge/fabrication_records.h"

#include <nlohmann/json.hpp>

#include "engine/vec_bridge/record_json.h"

namespace qv {

void to_json(nlohmann::json& json, const FabricationOptions& o) {
    json = {{"close_open_paths", o.closeOpenPaths},
            {"simplify_tolerance", finiteForEncoding(o.simplifyTolerance, "FabricationOptions")},
            {"strip_background", o.stripBackground},
            {"expand_strokes", o.expandStrokes},
            {"weld_same_color", o.weldSameColor},
            {"knockout_overlaps", o.knockoutOverlaps},
            {"normalize_viewbox", o.normalizeViewbox},
            {"outline_text", o.outlineText}};
}

void from_json(const nlohmann::json& json, FabricationOptions& o) {
    const RecordReader r = readRecord(json, "FabricationOptions");
    o.closeOpenPaths = r.flag("close_open_paths");
    o.simplifyTolerance = r.number("simplify_tolerance");
    o.stripBackground = r.flag("strip_background");
    o.expandStrokes = r.flag("expand_strokes");
    o.weldSameColor = r.flag("weld_same_color");
    o.knockoutOverlaps = r.flag("knockout_overlaps");
    o.normalizeViewbox = r.flag("normalize_viewbox");
    o.outlineText = r.flag("outline_text");
}

void to_json(nlohmann::json& json, const FabricationAudit& a) {
    json = {{"total_paths", a.totalPaths},
            {"total_nodes", a.totalNodes},
            {"open_paths", a.openPaths},
            {"open_path_ids", a.openPathIds},
            {"live_text_count", a.liveTextCount},
            {"embedded_raster_count", a.embeddedRasterCount},
            {"color_count", a.colorCount},
            {"colors", a.colors},
            {"has_background_rect", a.hasBackgroundRect},
            {"unexpanded_strokes", a.unexpandedStrokes},
            {"use_element_count", a.useElementCount},
            {"nonzero_viewbox_origin", a.nonzeroViewboxOrigin},
            {"overlapping_same_color_pairs", a.overlappingSameColorPairs},
            {"ready_for_cut", a.readyForCut},
            {"issues", a.issues}};
}

void from_json(const nlohmann::json& json, FabricationAudit& a) {
    const RecordReader r = readRecord(json, "FabricationAudit");
    a.totalPaths = r.integer("total_paths");
    a.totalNodes = r.integer("total_nodes");
    a.openPaths = r.integer("open_paths");
    a.openPathIds = r.texts("open_path_ids");
    a.liveTextCount = r.integer("live_text_count");
    a.embeddedRasterCount = r.integer("embedded_raster_count");
    a.colorCount = r.integer("color_count");
    a.colors = r.texts("colors");
    a.hasBackgroundRect = r.flag("has_background_rect");
    a.unexpandedStrokes = r.integer("unexpanded_strokes");
    a.useElementCount = r.integer("use_element_count");
    a.nonzeroViewboxOrigin = r.flag("nonzero_viewbox_origin");
    a.overlappingSameColorPairs = r.integer("overlapping_same_color_pairs");
    a.readyForCut = r.flag("ready_for_cut");
    a.issues = r.texts("issues");
}

void to_json(nlohmann::json& json, const EditabilityMetrics& m) {
    json = {{"path_count", m.pathCount},
            {"anchor_node_count", m.anchorNodeCount},
            {"cubic_curve_ratio", finiteForEncoding(m.cubicCurveRatio, "EditabilityMetrics")},
            {"primitive_diversity", m.primitiveDiversity},
            {"semantic_layer_count", m.semanticLayerCount},
            {"live_text_count", m.liveTextCount},
            {"embedded_raster_count", m.embeddedRasterCount},
            {"open_paths", m.openPaths},
            {"cricut_ready_pass", m.cricutReadyPass},
            {"byte_size", m.byteSize},
            {"editability_score", finiteForEncoding(m.editabilityScore, "EditabilityMetrics")}};
}

void from_json(const nlohmann::json& json, EditabilityMetrics& m) {
    const RecordReader r = readRecord(json, "EditabilityMetrics");
    m.pathCount = r.integer("path_count");
    m.anchorNodeCount = r.integer("anchor_node_count");
    m.cubicCurveRatio = r.number("cubic_curve_ratio");
    m.primitiveDiversity = r.integer("primitive_diversity");
    m.semanticLayerCount = r.integer("semantic_layer_count");
    m.liveTextCount = r.integer("live_text_count");
    m.embeddedRasterCount = r.integer("embedded_raster_count");
    m.openPaths = r.integer("open_paths");
    m.cricutReadyPass = r.flag("cricut_ready_pass");
    m.byteSize = r.integer("byte_size");
    m.editabilityScore = r.number("editability_score");
}

}  // namespace qv
