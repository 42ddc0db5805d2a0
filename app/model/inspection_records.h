/*
 * Declares the records for one inspected SVG and the answers of the edit and cut-ready calls, each
 * paired with a RecordTable that maps its members to snake_case keys. SVGInspection gathers lists
 * of LayerInfo, ColorEntry and TextNodeInfo. FabricationAuditDTO stands apart and appears twice in
 * a cut-ready answer, as the before and after audits. ApplyEditsResponse and CutReadyResponseDTO
 * each embed an SVGInspection beside their SVG text. The to_json and from_json hooks declared at
 * the end are defined in inspection_records.cpp and all go through RecordJSON and these tables.
 */
#pragma once
// What the toolkit and the library report about one SVG, as the studio keeps it: the document's
// size, layers, colours and text nodes, its fabrication audit, and the answers of an edit and of
// a cut-ready optimisation. Snake_case JSON with the toolkit's own keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/model/result_metrics.h"
#include "base/json/record_table.h"

namespace qv::app {

// visible starts true, so a default-constructed layer counts as shown.
struct LayerInfo {
    std::string id;
    std::int64_t elementCount = 0;
    bool visible = true;
    std::optional<std::string> sampleColor;

    friend bool operator==(const LayerInfo&, const LayerInfo&) = default;
};

// id() returns the hex string, so a colour's identity in lists is its exact text; entries spelled
// differently, such as in upper and lower case, count as distinct.
struct ColorEntry {
    std::string hex;
    std::int64_t count = 0;

    const std::string& id() const { return hex; }
    friend bool operator==(const ColorEntry&, const ColorEntry&) = default;
};

// Positions and font attributes are optional strings, held as text rather than numbers; index is a
// separate number from the optional id.
struct TextNodeInfo {
    std::int64_t index = 0;
    std::optional<std::string> id;
    std::string content;
    std::optional<std::string> x;
    std::optional<std::string> y;
    std::optional<std::string> fontSize;
    std::optional<std::string> fontFamily;
    std::optional<std::string> fontWeight;
    std::vector<std::string> fontCandidates;
    bool hasRetypeBackup = false;

    friend bool operator==(const TextNodeInfo&, const TextNodeInfo&) = default;
};

// width, height and viewBox are kept as text, so the defaulted equality compares them as exact
// strings.
struct SVGInspection {
    std::string width;
    std::string height;
    std::string viewBox;
    std::int64_t byteSize = 0;
    std::int64_t elementCount = 0;
    std::vector<LayerInfo> layers;
    std::vector<ColorEntry> colors;
    std::vector<TextNodeInfo> texts;

    friend bool operator==(const SVGInspection&, const SVGInspection&) = default;
};

// readyForCut starts false, so a default-constructed audit already reports warnings through
// hasAnyWarnings.
struct FabricationAuditDTO {
    std::int64_t totalPaths = 0;
    std::int64_t totalNodes = 0;
    std::int64_t openPaths = 0;
    std::vector<std::string> openPathIds;
    std::int64_t liveTextCount = 0;
    std::int64_t embeddedRasterCount = 0;
    std::int64_t colorCount = 0;
    std::vector<std::string> colors;
    bool hasBackgroundRect = false;
    std::int64_t unexpandedStrokes = 0;
    std::int64_t useElementCount = 0;
    bool nonzeroViewboxOrigin = false;
    std::int64_t overlappingSameColorPairs = 0;
    bool readyForCut = false;
    std::vector<std::string> issues;

    // What the Cut tab's badge tells apart: a clean audit from one with something to look at.
    bool hasAnyWarnings() const;

    friend bool operator==(const FabricationAuditDTO&, const FabricationAuditDTO&) = default;
};

// Each edit answer carries the new SVG together with its inspection and a base64 PNG render.
struct ApplyEditsResponse {
    std::string svgText;
    SVGInspection inspection;
    std::string renderedPngB64;
    std::optional<std::string> diffPngB64;      // absent without a source image to compare with
    std::optional<AccuracyMetricsDTO> metrics;  // absent under the same condition
};

// Holds two complete audits, before and after, alongside the counts nodesRemoved and pathsClosed.
struct CutReadyResponseDTO {
    std::string svgText;
    SVGInspection inspection;
    FabricationAuditDTO before;
    FabricationAuditDTO after;
    std::int64_t nodesRemoved = 0;
    std::int64_t pathsClosed = 0;
};

}  // namespace qv::app

// Specialisations of qv::RecordTable, written after the namespace closes and after the structs,
// because each member list takes pointers to the members defined above. The key strings are the
// JSON keys, so renaming one changes the JSON format.
template <>
struct qv::RecordTable<qv::app::LayerInfo> {
    using R = app::LayerInfo;
    static constexpr std::string_view name = "LayerInfo";
    static constexpr auto members = std::tuple{
        field("id", &R::id),
        field("element_count", &R::elementCount),
        field("visible", &R::visible),
        field("sample_color", &R::sampleColor),
    };
};

template <>
struct qv::RecordTable<qv::app::ColorEntry> {
    using R = app::ColorEntry;
    static constexpr std::string_view name = "ColorEntry";
    static constexpr auto members = std::tuple{
        field("hex", &R::hex),
        field("count", &R::count),
    };
};

// font_candidates and has_retype_backup are the only TextNodeInfo members listed with withDefault.
template <>
struct qv::RecordTable<qv::app::TextNodeInfo> {
    using R = app::TextNodeInfo;
    static constexpr std::string_view name = "TextNodeInfo";
    static constexpr auto members = std::tuple{
        field("index", &R::index),
        field("id", &R::id),
        field("content", &R::content),
        field("x", &R::x),
        field("y", &R::y),
        field("font_size", &R::fontSize),
        field("font_family", &R::fontFamily),
        field("font_weight", &R::fontWeight),
        withDefault("font_candidates", &R::fontCandidates),
        withDefault("has_retype_backup", &R::hasRetypeBackup),
    };
};

// view_box is the JSON spelling of viewBox; layers, colors and texts each decode element by
// element through their own tables.
template <>
struct qv::RecordTable<qv::app::SVGInspection> {
    using R = app::SVGInspection;
    static constexpr std::string_view name = "SVGInspection";
    static constexpr auto members = std::tuple{
        field("width", &R::width),
        field("height", &R::height),
        field("view_box", &R::viewBox),
        field("byte_size", &R::byteSize),
        field("element_count", &R::elementCount),
        field("layers", &R::layers),
        field("colors", &R::colors),
        field("texts", &R::texts),
    };
};

// Only total_paths, total_nodes, open_paths, color_count and ready_for_cut use field; the other
// ten members are listed with withDefault.
template <>
struct qv::RecordTable<qv::app::FabricationAuditDTO> {
    using R = app::FabricationAuditDTO;
    static constexpr std::string_view name = "FabricationAuditDTO";
    static constexpr auto members = std::tuple{
        field("total_paths", &R::totalPaths),
        field("total_nodes", &R::totalNodes),
        field("open_paths", &R::openPaths),
        withDefault("open_path_ids", &R::openPathIds),
        withDefault("live_text_count", &R::liveTextCount),
        withDefault("embedded_raster_count", &R::embeddedRasterCount),
        field("color_count", &R::colorCount),
        withDefault("colors", &R::colors),
        withDefault("has_background_rect", &R::hasBackgroundRect),
        withDefault("unexpanded_strokes", &R::unexpandedStrokes),
        withDefault("use_element_count", &R::useElementCount),
        withDefault("nonzero_viewbox_origin", &R::nonzeroViewboxOrigin),
        withDefault("overlapping_same_color_pairs", &R::overlappingSameColorPairs),
        field("ready_for_cut", &R::readyForCut),
        withDefault("issues", &R::issues),
    };
};

// diff_png_b64 and metrics map onto optional members, listed with field like the required keys.
template <>
struct qv::RecordTable<qv::app::ApplyEditsResponse> {
    using R = app::ApplyEditsResponse;
    static constexpr std::string_view name = "ApplyEditsResponse";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("inspection", &R::inspection),
        field("rendered_png_b64", &R::renderedPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("metrics", &R::metrics),
    };
};

template <>
struct qv::RecordTable<qv::app::CutReadyResponseDTO> {
    using R = app::CutReadyResponseDTO;
    static constexpr std::string_view name = "CutReadyResponseDTO";
    static constexpr auto members = std::tuple{
        field("svg_text", &R::svgText),
        field("inspection", &R::inspection),
        field("before", &R::before),
        field("after", &R::after),
        field("nodes_removed", &R::nodesRemoved),
        field("paths_closed", &R::pathsClosed),
    };
};

namespace qv::app {

// Declared in qv::app beside the records so nlohmann::json finds them by argument-dependent
// lookup, including for the nested lists and records inside SVGInspection and the responses.
void to_json(nlohmann::json& json, const LayerInfo& value);
void from_json(const nlohmann::json& json, LayerInfo& value);
void to_json(nlohmann::json& json, const ColorEntry& value);
void from_json(const nlohmann::json& json, ColorEntry& value);
void to_json(nlohmann::json& json, const TextNodeInfo& value);
void from_json(const nlohmann::json& json, TextNodeInfo& value);
void to_json(nlohmann::json& json, const SVGInspection& value);
void from_json(const nlohmann::json& json, SVGInspection& value);
void to_json(nlohmann::json& json, const FabricationAuditDTO& value);
void from_json(const nlohmann::json& json, FabricationAuditDTO& value);
void to_json(nlohmann::json& json, const ApplyEditsResponse& value);
void from_json(const nlohmann::json& json, ApplyEditsResponse& value);
void to_json(nlohmann::json& json, const CutReadyResponseDTO& value);
void from_json(const nlohmann::json& json, CutReadyResponseDTO& value);

}  // namespace qv::app
