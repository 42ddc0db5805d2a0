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

namespace qv::app {

struct LayerInfo {
    std::string id;
    std::int64_t elementCount = 0;
    bool visible = true;
    std::optional<std::string> sampleColor;

    friend bool operator==(const LayerInfo&, const LayerInfo&) = default;
};

struct ColorEntry {
    std::string hex;
    std::int64_t count = 0;

    const std::string& id() const { return hex; }
    friend bool operator==(const ColorEntry&, const ColorEntry&) = default;
};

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

struct ApplyEditsResponse {
    std::string svgText;
    SVGInspection inspection;
    std::string renderedPngB64;
    std::optional<std::string> diffPngB64;      // absent without a source image to compare with
    std::optional<AccuracyMetricsDTO> metrics;  // absent under the same condition
};

struct CutReadyResponseDTO {
    std::string svgText;
    SVGInspection inspection;
    FabricationAuditDTO before;
    FabricationAuditDTO after;
    std::int64_t nodesRemoved = 0;
    std::int64_t pathsClosed = 0;
};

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
