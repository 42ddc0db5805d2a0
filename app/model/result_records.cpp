#include "app/model/result_records.h"

#include <array>
#include <string_view>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/model/json_fields.h"

namespace qv::app {
namespace {

using namespace json_fields;

struct CandidateNames {
    std::string_view name;
    std::string_view title;
    std::string_view technical;
};

constexpr std::array<CandidateNames, 6> kCandidateNames{{
    {"fast_greedy", "Crisp", "Greedy (t=0)"},
    {"greedy", "Crisp", "Greedy (t=0)"},
    {"low_temp", "Precision", "Low Temp Sampling"},
    {"balanced", "Smooth", "Balanced Sampling"},
    {"loop_recovery", "Recovered", "Loop Recovery"},
    {"facetor", "Vurur Arizu", "Facetor Algorithmic"},
}};

const CandidateNames* knownCandidate(const std::string& name) {
    for (const auto& row : kCandidateNames)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Each white-space separated word with its first letter in upper case and the rest in lower case;
// underscores are part of a word.
std::string capitalisedWords(const std::string& text) {
    QString out = QString::fromStdString(text);
    bool wordStart = true;
    for (auto& c : out) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out.toStdString();
}

}  // namespace

std::string CandidateDTO::displayTitle() const {
    if (const auto* row = knownCandidate(name))
        return std::string(row->title);
    return capitalisedWords(name);
}

std::string CandidateDTO::technicalLabel() const {
    if (const auto* row = knownCandidate(name))
        return std::string(row->technical);
    return name;
}

void to_json(Json& json, const AccuracyMetricsDTO& value) {
    json = Json::object();
    json["ssim"] = value.ssim;
    json["edge_iou"] = value.edgeIoU;
    json["composite"] = value.composite;
    json["byte_size"] = value.byteSize;
    json["element_count"] = value.elementCount;
}

void from_json(const Json& json, AccuracyMetricsDTO& value) {
    value = AccuracyMetricsDTO{required<double>(json, "ssim"), required<double>(json, "edge_iou"),
                               required<double>(json, "composite"), required<std::int64_t>(json, "byte_size"),
                               required<std::int64_t>(json, "element_count")};
}

void to_json(Json& json, const RouteDecisionDTO& value) {
    json = Json::object();
    json["selected_mode"] = value.selectedMode;
    json["facetor_preset"] = value.facetorPreset;
    json["reason"] = value.reason;
    json["confidence"] = value.confidence;
    json["elapsed_ms"] = value.elapsedMs;
}

void from_json(const Json& json, RouteDecisionDTO& value) {
    value = RouteDecisionDTO{required<std::string>(json, "selected_mode"),
                             required<std::string>(json, "facetor_preset"), required<std::string>(json, "reason"),
                             required<double>(json, "confidence"), required<double>(json, "elapsed_ms")};
}

void to_json(Json& json, const CandidateDTO& value) {
    json = Json::object();
    json["name"] = value.name;
    json["svg_text"] = value.svgText;
    json["rendered_png_b64"] = value.renderedPngB64;
    json["diff_png_b64"] = value.diffPngB64;
    json["metrics"] = value.metrics;
    putOptional(json, "raw_ssim", value.rawSsim);
    json["tokens"] = value.tokens;
    json["decode_tps"] = value.decodeTps;
    json["colors_snapped"] = value.colorsSnapped;
    json["bg_stripped"] = value.bgStripped;
    json["stopped_reason"] = value.stoppedReason;
    json["repaired"] = value.repaired;
    json["truncated"] = value.truncated;
    json["inspection"] = value.inspection;
}

void from_json(const Json& json, CandidateDTO& value) {
    CandidateDTO read;
    read.name = required<std::string>(json, "name");
    read.svgText = required<std::string>(json, "svg_text");
    read.renderedPngB64 = required<std::string>(json, "rendered_png_b64");
    read.diffPngB64 = required<std::string>(json, "diff_png_b64");
    read.metrics = required<AccuracyMetricsDTO>(json, "metrics");
    read.rawSsim = optional<double>(json, "raw_ssim");
    read.tokens = required<std::int64_t>(json, "tokens");
    read.decodeTps = required<double>(json, "decode_tps");
    read.colorsSnapped = required<std::int64_t>(json, "colors_snapped");
    read.bgStripped = required<bool>(json, "bg_stripped");
    read.stoppedReason = required<std::string>(json, "stopped_reason");
    read.repaired = required<bool>(json, "repaired");
    read.truncated = required<bool>(json, "truncated");
    read.inspection = required<SVGInspection>(json, "inspection");
    value = std::move(read);
}

void to_json(Json& json, const CompleteResultDTO& value) {
    json = Json::object();
    json["job_id"] = value.jobId;
    json["mode"] = value.mode;
    json["winner_name"] = value.winnerName;
    json["vision_s"] = value.visionS;
    json["decode_wall_s"] = value.decodeWallS;
    json["total_s"] = value.totalS;
    json["peak_memory_gb"] = value.peakMemoryGb;
    json["orig_width"] = value.origWidth;
    json["orig_height"] = value.origHeight;
    json["has_alpha"] = value.hasAlpha;
    json["orig_png_b64"] = value.origPngB64;
    json["diff_png_b64"] = value.diffPngB64;
    json["has_timelapse"] = value.hasTimelapse;
    json["used_recovery"] = value.usedRecovery;
    json["warnings"] = value.warnings;
    putOptional(json, "route_decision", value.routeDecision);
    json["candidates"] = value.candidates;
}

void from_json(const Json& json, CompleteResultDTO& value) {
    CompleteResultDTO read;
    read.jobId = required<std::string>(json, "job_id");
    read.mode = required<std::string>(json, "mode");
    read.winnerName = required<std::string>(json, "winner_name");
    read.visionS = required<double>(json, "vision_s");
    read.decodeWallS = required<double>(json, "decode_wall_s");
    read.totalS = required<double>(json, "total_s");
    read.peakMemoryGb = required<double>(json, "peak_memory_gb");
    read.origWidth = required<std::int64_t>(json, "orig_width");
    read.origHeight = required<std::int64_t>(json, "orig_height");
    read.hasAlpha = required<bool>(json, "has_alpha");
    read.origPngB64 = required<std::string>(json, "orig_png_b64");
    read.diffPngB64 = required<std::string>(json, "diff_png_b64");
    read.hasTimelapse = required<bool>(json, "has_timelapse");
    read.usedRecovery = required<bool>(json, "used_recovery");
    read.warnings = required<std::vector<std::string>>(json, "warnings");
    read.routeDecision = optional<RouteDecisionDTO>(json, "route_decision");
    read.candidates = required<std::vector<CandidateDTO>>(json, "candidates");
    value = std::move(read);
}

}  // namespace qv::app
