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
    const auto r = readRecord(json, "AccuracyMetricsDTO");
    value = AccuracyMetricsDTO{r.number("ssim"), r.number("edge_iou"),
                               r.number("composite"), r.integer("byte_size"),
                               r.integer("element_count")};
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
    const auto r = readRecord(json, "RouteDecisionDTO");
    value = RouteDecisionDTO{r.text("selected_mode"),
                             r.text("facetor_preset"), r.text("reason"),
                             r.number("confidence"), r.number("elapsed_ms")};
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
    const auto r = readRecord(json, "CandidateDTO");
    CandidateDTO read;
    read.name = r.text("name");
    read.svgText = r.text("svg_text");
    read.renderedPngB64 = r.text("rendered_png_b64");
    read.diffPngB64 = r.text("diff_png_b64");
    read.metrics = nested<AccuracyMetricsDTO>(r, "metrics");
    read.rawSsim = r.optionalNumber("raw_ssim");
    read.tokens = r.integer("tokens");
    read.decodeTps = r.number("decode_tps");
    read.colorsSnapped = r.integer("colors_snapped");
    read.bgStripped = r.flag("bg_stripped");
    read.stoppedReason = r.text("stopped_reason");
    read.repaired = r.flag("repaired");
    read.truncated = r.flag("truncated");
    read.inspection = nested<SVGInspection>(r, "inspection");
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
    const auto r = readRecord(json, "CompleteResultDTO");
    CompleteResultDTO read;
    read.jobId = r.text("job_id");
    read.mode = r.text("mode");
    read.winnerName = r.text("winner_name");
    read.visionS = r.number("vision_s");
    read.decodeWallS = r.number("decode_wall_s");
    read.totalS = r.number("total_s");
    read.peakMemoryGb = r.number("peak_memory_gb");
    read.origWidth = r.integer("orig_width");
    read.origHeight = r.integer("orig_height");
    read.hasAlpha = r.flag("has_alpha");
    read.origPngB64 = r.text("orig_png_b64");
    read.diffPngB64 = r.text("diff_png_b64");
    read.hasTimelapse = r.flag("has_timelapse");
    read.usedRecovery = r.flag("used_recovery");
    read.warnings = r.texts("warnings");
    read.routeDecision = optionalNested<RouteDecisionDTO>(r, "route_decision");
    read.candidates = nestedList<CandidateDTO>(r, "candidates");
    value = std::move(read);
}

}  // namespace qv::app
