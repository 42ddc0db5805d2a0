#include "app/model/inspection_records.h"

#include <nlohmann/json.hpp>

#include "app/model/json_fields.h"

namespace qv::app {

using namespace json_fields;
using Texts = std::vector<std::string>;

// The Cut tab flags any document this dense: beyond it cutting software slows and blades chatter.
constexpr std::int64_t kNodeCountWarningAbove = 500;

bool FabricationAuditDTO::hasAnyWarnings() const {
    return !readyForCut || !issues.empty() || openPaths > 0 || unexpandedStrokes > 0 ||
           overlappingSameColorPairs > 0 || hasBackgroundRect || totalNodes > kNodeCountWarningAbove;
}

void to_json(Json& json, const LayerInfo& value) {
    json = Json::object();
    json["id"] = value.id;
    json["element_count"] = value.elementCount;
    json["visible"] = value.visible;
    putOptional(json, "sample_color", value.sampleColor);
}

void from_json(const Json& json, LayerInfo& value) {
    value = LayerInfo{required<std::string>(json, "id"), required<std::int64_t>(json, "element_count"),
                      required<bool>(json, "visible"), optional<std::string>(json, "sample_color")};
}

void to_json(Json& json, const ColorEntry& value) {
    json = Json::object();
    json["hex"] = value.hex;
    json["count"] = value.count;
}

void from_json(const Json& json, ColorEntry& value) {
    value = ColorEntry{required<std::string>(json, "hex"), required<std::int64_t>(json, "count")};
}

void to_json(Json& json, const TextNodeInfo& value) {
    json = Json::object();
    json["index"] = value.index;
    putOptional(json, "id", value.id);
    json["content"] = value.content;
    putOptional(json, "x", value.x);
    putOptional(json, "y", value.y);
    putOptional(json, "font_size", value.fontSize);
    putOptional(json, "font_family", value.fontFamily);
    putOptional(json, "font_weight", value.fontWeight);
    json["font_candidates"] = value.fontCandidates;
    json["has_retype_backup"] = value.hasRetypeBackup;
}

void from_json(const Json& json, TextNodeInfo& value) {
    TextNodeInfo read;
    read.index = required<std::int64_t>(json, "index");
    read.id = optional<std::string>(json, "id");
    read.content = required<std::string>(json, "content");
    read.x = optional<std::string>(json, "x");
    read.y = optional<std::string>(json, "y");
    read.fontSize = optional<std::string>(json, "font_size");
    read.fontFamily = optional<std::string>(json, "font_family");
    read.fontWeight = optional<std::string>(json, "font_weight");
    read.fontCandidates = withDefault<Texts>(json, "font_candidates", {});
    read.hasRetypeBackup = withDefault<bool>(json, "has_retype_backup", false);
    value = std::move(read);
}

void to_json(Json& json, const SVGInspection& value) {
    json = Json::object();
    json["width"] = value.width;
    json["height"] = value.height;
    json["view_box"] = value.viewBox;
    json["byte_size"] = value.byteSize;
    json["element_count"] = value.elementCount;
    json["layers"] = value.layers;
    json["colors"] = value.colors;
    json["texts"] = value.texts;
}

void from_json(const Json& json, SVGInspection& value) {
    SVGInspection read;
    read.width = required<std::string>(json, "width");
    read.height = required<std::string>(json, "height");
    read.viewBox = required<std::string>(json, "view_box");
    read.byteSize = required<std::int64_t>(json, "byte_size");
    read.elementCount = required<std::int64_t>(json, "element_count");
    read.layers = required<std::vector<LayerInfo>>(json, "layers");
    read.colors = required<std::vector<ColorEntry>>(json, "colors");
    read.texts = required<std::vector<TextNodeInfo>>(json, "texts");
    value = std::move(read);
}

void to_json(Json& json, const FabricationAuditDTO& value) {
    json = Json::object();
    json["total_paths"] = value.totalPaths;
    json["total_nodes"] = value.totalNodes;
    json["open_paths"] = value.openPaths;
    json["open_path_ids"] = value.openPathIds;
    json["live_text_count"] = value.liveTextCount;
    json["embedded_raster_count"] = value.embeddedRasterCount;
    json["color_count"] = value.colorCount;
    json["colors"] = value.colors;
    json["has_background_rect"] = value.hasBackgroundRect;
    json["unexpanded_strokes"] = value.unexpandedStrokes;
    json["use_element_count"] = value.useElementCount;
    json["nonzero_viewbox_origin"] = value.nonzeroViewboxOrigin;
    json["overlapping_same_color_pairs"] = value.overlappingSameColorPairs;
    json["ready_for_cut"] = value.readyForCut;
    json["issues"] = value.issues;
}

void from_json(const Json& json, FabricationAuditDTO& value) {
    FabricationAuditDTO read;
    read.totalPaths = required<std::int64_t>(json, "total_paths");
    read.totalNodes = required<std::int64_t>(json, "total_nodes");
    read.openPaths = required<std::int64_t>(json, "open_paths");
    read.openPathIds = withDefault<Texts>(json, "open_path_ids", {});
    read.liveTextCount = withDefault<std::int64_t>(json, "live_text_count", 0);
    read.embeddedRasterCount = withDefault<std::int64_t>(json, "embedded_raster_count", 0);
    read.colorCount = required<std::int64_t>(json, "color_count");
    read.colors = withDefault<Texts>(json, "colors", {});
    read.hasBackgroundRect = withDefault<bool>(json, "has_background_rect", false);
    read.unexpandedStrokes = withDefault<std::int64_t>(json, "unexpanded_strokes", 0);
    read.useElementCount = withDefault<std::int64_t>(json, "use_element_count", 0);
    read.nonzeroViewboxOrigin = withDefault<bool>(json, "nonzero_viewbox_origin", false);
    read.overlappingSameColorPairs = withDefault<std::int64_t>(json, "overlapping_same_color_pairs", 0);
    read.readyForCut = required<bool>(json, "ready_for_cut");
    read.issues = withDefault<Texts>(json, "issues", {});
    value = std::move(read);
}

void to_json(Json& json, const ApplyEditsResponse& value) {
    json = Json::object();
    json["svg_text"] = value.svgText;
    json["inspection"] = value.inspection;
    json["rendered_png_b64"] = value.renderedPngB64;
    putOptional(json, "diff_png_b64", value.diffPngB64);
    putOptional(json, "metrics", value.metrics);
}

void from_json(const Json& json, ApplyEditsResponse& value) {
    value = ApplyEditsResponse{required<std::string>(json, "svg_text"), required<SVGInspection>(json, "inspection"),
                               required<std::string>(json, "rendered_png_b64"),
                               optional<std::string>(json, "diff_png_b64"),
                               optional<AccuracyMetricsDTO>(json, "metrics")};
}

void to_json(Json& json, const CutReadyResponseDTO& value) {
    json = Json::object();
    json["svg_text"] = value.svgText;
    json["inspection"] = value.inspection;
    json["before"] = value.before;
    json["after"] = value.after;
    json["nodes_removed"] = value.nodesRemoved;
    json["paths_closed"] = value.pathsClosed;
}

void from_json(const Json& json, CutReadyResponseDTO& value) {
    value = CutReadyResponseDTO{required<std::string>(json, "svg_text"),
                                required<SVGInspection>(json, "inspection"),
                                required<FabricationAuditDTO>(json, "before"),
                                required<FabricationAuditDTO>(json, "after"),
                                required<std::int64_t>(json, "nodes_removed"),
                                required<std::int64_t>(json, "paths_closed")};
}

}  // namespace qv::app
