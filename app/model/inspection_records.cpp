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
    const auto r = readRecord(json, "LayerInfo");
    value = LayerInfo{r.text("id"), r.integer("element_count"),
                      r.flag("visible"), r.optionalText("sample_color")};
}

void to_json(Json& json, const ColorEntry& value) {
    json = Json::object();
    json["hex"] = value.hex;
    json["count"] = value.count;
}

void from_json(const Json& json, ColorEntry& value) {
    const auto r = readRecord(json, "ColorEntry");
    value = ColorEntry{r.text("hex"), r.integer("count")};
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
    const auto r = readRecord(json, "TextNodeInfo");
    TextNodeInfo read;
    read.index = r.integer("index");
    read.id = r.optionalText("id");
    read.content = r.text("content");
    read.x = r.optionalText("x");
    read.y = r.optionalText("y");
    read.fontSize = r.optionalText("font_size");
    read.fontFamily = r.optionalText("font_family");
    read.fontWeight = r.optionalText("font_weight");
    read.fontCandidates = r.has("font_candidates") ? r.texts("font_candidates") : Texts{};
    read.hasRetypeBackup = r.optionalFlag("has_retype_backup").value_or(false);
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
    const auto r = readRecord(json, "SVGInspection");
    SVGInspection read;
    read.width = r.text("width");
    read.height = r.text("height");
    read.viewBox = r.text("view_box");
    read.byteSize = r.integer("byte_size");
    read.elementCount = r.integer("element_count");
    read.layers = nestedList<LayerInfo>(r, "layers");
    read.colors = nestedList<ColorEntry>(r, "colors");
    read.texts = nestedList<TextNodeInfo>(r, "texts");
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
    const auto r = readRecord(json, "FabricationAuditDTO");
    FabricationAuditDTO read;
    read.totalPaths = r.integer("total_paths");
    read.totalNodes = r.integer("total_nodes");
    read.openPaths = r.integer("open_paths");
    read.openPathIds = r.has("open_path_ids") ? r.texts("open_path_ids") : Texts{};
    read.liveTextCount = r.optionalInteger("live_text_count").value_or(0);
    read.embeddedRasterCount = r.optionalInteger("embedded_raster_count").value_or(0);
    read.colorCount = r.integer("color_count");
    read.colors = r.has("colors") ? r.texts("colors") : Texts{};
    read.hasBackgroundRect = r.optionalFlag("has_background_rect").value_or(false);
    read.unexpandedStrokes = r.optionalInteger("unexpanded_strokes").value_or(0);
    read.useElementCount = r.optionalInteger("use_element_count").value_or(0);
    read.nonzeroViewboxOrigin = r.optionalFlag("nonzero_viewbox_origin").value_or(false);
    read.overlappingSameColorPairs = r.optionalInteger("overlapping_same_color_pairs").value_or(0);
    read.readyForCut = r.flag("ready_for_cut");
    read.issues = r.has("issues") ? r.texts("issues") : Texts{};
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
    const auto r = readRecord(json, "ApplyEditsResponse");
    value = ApplyEditsResponse{r.text("svg_text"), nested<SVGInspection>(r, "inspection"),
                               r.text("rendered_png_b64"),
                               r.optionalText("diff_png_b64"),
                               optionalNested<AccuracyMetricsDTO>(r, "metrics")};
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
    const auto r = readRecord(json, "CutReadyResponseDTO");
    value = CutReadyResponseDTO{r.text("svg_text"),
                                nested<SVGInspection>(r, "inspection"),
                                nested<FabricationAuditDTO>(r, "before"),
                                nested<FabricationAuditDTO>(r, "after"),
                                r.integer("nodes_removed"),
                                r.integer("paths_closed")};
}

}  // namespace qv::app
