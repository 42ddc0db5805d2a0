#include "engine/pipeline/bridge_payload.h"

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"

namespace qv {
namespace {

constexpr std::int64_t kSourcePreviewSide = 1024;
constexpr std::int64_t kPreviewSide = 512;
constexpr double kHeatmapAmplification = 4.0;

std::string pngBase64(const RGBAImage& image, std::int64_t maxDim) {
    return Base64::encode(ImageCodec::encodePNG(image, maxDim));
}

template <class Json>
void writeCandidate(Json& j, const BridgeCandidatePayload& p) {
    j = Json::object();
    j["name"] = p.name;
    j["svg_text"] = p.svgText;
    j["rendered_png_b64"] = p.renderedPngB64;
    j["diff_png_b64"] = p.diffPngB64;
    j["metrics"] = p.metrics;
    if (p.rawSsim)
        j["raw_ssim"] = *p.rawSsim;
    j["tokens"] = p.tokens;
    j["decode_tps"] = p.decodeTps;
    j["colors_snapped"] = p.colorsSnapped;
    j["bg_stripped"] = p.bgStripped;
    j["stopped_reason"] = p.stoppedReason;
    j["repaired"] = p.repaired;
    j["truncated"] = p.truncated;
    j["inspection"] = p.inspection;
}

template <class Json>
void readCandidate(const Json& j, BridgeCandidatePayload& p) {
    BridgeCandidatePayload out;
    out.name = j.at("name").template get<std::string>();
    out.svgText = j.at("svg_text").template get<std::string>();
    out.renderedPngB64 = j.at("rendered_png_b64").template get<std::string>();
    out.diffPngB64 = j.at("diff_png_b64").template get<std::string>();
    out.metrics = j.at("metrics").template get<NativeAccuracyMetrics>();
    if (auto raw = j.find("raw_ssim"); raw != j.end() && !raw->is_null())
        out.rawSsim = raw->template get<double>();
    out.tokens = j.at("tokens").template get<std::int64_t>();
    out.decodeTps = j.at("decode_tps").template get<double>();
    out.colorsSnapped = j.at("colors_snapped").template get<std::int64_t>();
    out.bgStripped = j.at("bg_stripped").template get<bool>();
    out.stoppedReason = j.at("stopped_reason").template get<std::string>();
    out.repaired = j.at("repaired").template get<bool>();
    out.truncated = j.at("truncated").template get<bool>();
    out.inspection = j.at("inspection").template get<SVGInspectionResult>();
    p = std::move(out);
}

template <class Json>
void writeComplete(Json& j, const BridgeCompletePayload& p) {
    j = Json::object();
    j["job_id"] = p.jobId;
    j["mode"] = p.mode;
    j["winner_name"] = p.winnerName;
    j["vision_s"] = p.visionS;
    j["decode_wall_s"] = p.decodeWallS;
    j["total_s"] = p.totalS;
    j["peak_memory_gb"] = p.peakMemoryGb;
    j["orig_width"] = p.origWidth;
    j["orig_height"] = p.origHeight;
    j["has_alpha"] = p.hasAlpha;
    j["orig_png_b64"] = p.origPngB64;
    j["diff_png_b64"] = p.diffPngB64;
    j["has_timelapse"] = p.hasTimelapse;
    j["used_recovery"] = p.usedRecovery;
    j["warnings"] = p.warnings;
    Json candidates = Json::array();
    for (const auto& candidate : p.candidates) candidates.push_back(Json(candidate));
    j["candidates"] = std::move(candidates);
    if (p.routeDecision)
        j["route_decision"] = *p.routeDecision;
}

template <class Json>
void readComplete(const Json& j, BridgeCompletePayload& p) {
    BridgeCompletePayload out;
    out.jobId = j.at("job_id").template get<std::string>();
    out.mode = j.at("mode").template get<std::string>();
    out.winnerName = j.at("winner_name").template get<std::string>();
    out.visionS = j.at("vision_s").template get<double>();
    out.decodeWallS = j.at("decode_wall_s").template get<double>();
    out.totalS = j.at("total_s").template get<double>();
    out.peakMemoryGb = j.at("peak_memory_gb").template get<double>();
    out.origWidth = j.at("orig_width").template get<std::int64_t>();
    out.origHeight = j.at("orig_height").template get<std::int64_t>();
    out.hasAlpha = j.at("has_alpha").template get<bool>();
    out.origPngB64 = j.at("orig_png_b64").template get<std::string>();
    out.diffPngB64 = j.at("diff_png_b64").template get<std::string>();
    out.hasTimelapse = j.at("has_timelapse").template get<bool>();
    out.usedRecovery = j.at("used_recovery").template get<bool>();
    out.warnings = j.at("warnings").template get<std::vector<std::string>>();
    for (const auto& candidate : j.at("candidates"))
        out.candidates.push_back(candidate.template get<BridgeCandidatePayload>());
    if (auto route = j.find("route_decision"); route != j.end() && !route->is_null()) {
        out.routeDecision = route->template get<RouteDecision>();
    }
    p = std::move(out);
}

}  // namespace

BridgeCompletePayload serializeResult(const std::string& jobID, const NativePipelineResult& result) {
    BridgeCompletePayload payload;
    payload.jobId = jobID;
    payload.mode = std::string(rawValue(result.mode));
    payload.winnerName = result.winner.name;
    payload.visionS = result.visionSeconds;
    payload.decodeWallS = result.decodeWallSeconds;
    payload.totalS = result.totalSeconds;
    payload.peakMemoryGb = result.peakMemoryGB;
    payload.origWidth = result.geometry.origWidth;
    payload.origHeight = result.geometry.origHeight;
    payload.hasAlpha = result.geometry.hasAlpha;
    payload.origPngB64 = pngBase64(result.origRGBA, kSourcePreviewSide);
    payload.diffPngB64 = pngBase64(result.diffHeatmap, kPreviewSide);
    payload.hasTimelapse = !result.timelapseSVGs.empty();
    payload.usedRecovery = result.usedRecovery;
    payload.warnings = result.warnings;
    for (const NativeCandidateEvaluation& candidate : result.candidates) {
        const RGBAImage heatmap =
            Scoring::makeDiffHeatmap(result.origRGBA, candidate.renderedRGBA, kHeatmapAmplification);
        BridgeCandidatePayload entry;
        entry.name = candidate.name;
        entry.svgText = candidate.svgText;
        entry.renderedPngB64 = pngBase64(candidate.renderedRGBA, kPreviewSide);
        entry.diffPngB64 = pngBase64(heatmap, kPreviewSide);
        entry.metrics = candidate.metrics;
        if (candidate.rawMetrics)
            entry.rawSsim = candidate.rawMetrics->ssim;
        entry.tokens = candidate.rawCandidate.tokenCount;
        entry.decodeTps = candidate.rawCandidate.decodeTPS;
        entry.colorsSnapped = candidate.postprocessReport.colorsSnapped;
        entry.bgStripped = candidate.postprocessReport.backgroundStripped;
        entry.stoppedReason = candidate.rawCandidate.stoppedReason;
        entry.repaired = candidate.repairReport.repaired;
        entry.truncated = candidate.repairReport.recoveredTruncated;
        entry.inspection = SVGEdit::inspectSVG(candidate.svgText);
        payload.candidates.push_back(std::move(entry));
    }
    payload.routeDecision = result.routeDecision;
    return payload;
}

void to_json(nlohmann::json& j, const BridgeCandidatePayload& p) {
    writeCandidate(j, p);
}
void to_json(nlohmann::ordered_json& j, const BridgeCandidatePayload& p) {
    writeCandidate(j, p);
}
void from_json(const nlohmann::json& j, BridgeCandidatePayload& p) {
    readCandidate(j, p);
}
void from_json(const nlohmann::ordered_json& j, BridgeCandidatePayload& p) {
    readCandidate(j, p);
}

void to_json(nlohmann::json& j, const BridgeCompletePayload& p) {
    writeComplete(j, p);
}
void to_json(nlohmann::ordered_json& j, const BridgeCompletePayload& p) {
    writeComplete(j, p);
}
void from_json(const nlohmann::json& j, BridgeCompletePayload& p) {
    readComplete(j, p);
}
void from_json(const nlohmann::ordered_json& j, BridgeCompletePayload& p) {
    readComplete(j, p);
}

}  // namespace qv
