/*
 * Builds the finished-run record from a pipeline result. It copies timings, geometry and flags,
 * and encodes the source image and the result's diff heat map as base64 PNGs. It then adds one
 * entry per candidate, in result order. Each entry gets a heat map recomputed against the source,
 * previews of its render and heat map, its scores and reports, and an inspection of its final SVG
 * text.
 */
#include "engine/pipeline/bridge_payload.h"

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"

namespace qv {
namespace {

// Passed to encodePNG as maxDim: 1024 for the source image, 512 for every render and heat map.
constexpr std::int64_t kSourcePreviewSide = 1024;
constexpr std::int64_t kPreviewSide = 512;
// Amplification given to makeDiffHeatmap for each candidate's heat map.
constexpr double kHeatmapAmplification = 4.0;

std::string pngBase64(const RGBAImage& image, std::int64_t maxDim) {
    return Base64::encode(ImageCodec::encodePNG(image, maxDim));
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
    // The top-level diff uses the result's stored heat map, while each candidate's heat map is
    // rebuilt in the loop below.
    payload.diffPngB64 = pngBase64(result.diffHeatmap, kPreviewSide);
    // Only the existence of timelapse SVGs is sent, not the SVGs themselves.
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
        // rawSsim stays empty when no raw baseline was scored, or when its scoring failed.
        if (candidate.rawMetrics)
            entry.rawSsim = candidate.rawMetrics->ssim;
        entry.tokens = candidate.rawCandidate.tokenCount;
        entry.decodeTps = candidate.rawCandidate.decodeTPS;
        entry.colorsSnapped = candidate.postprocessReport.colorsSnapped;
        entry.bgStripped = candidate.postprocessReport.backgroundStripped;
        entry.stoppedReason = candidate.rawCandidate.stoppedReason;
        entry.repaired = candidate.repairReport.repaired;
        entry.truncated = candidate.repairReport.recoveredTruncated;
        // Inspects the same post-processed text that is sent as svgText.
        entry.inspection = SVGEdit::inspectSVG(candidate.svgText);
        payload.candidates.push_back(std::move(entry));
    }
    // Copied as given, so an absent route decision stays absent.
    payload.routeDecision = result.routeDecision;
    return payload;
}

void to_json(nlohmann::json& j, const BridgeCandidatePayload& p) {
    RecordJSON::write(j, p);
}
void to_json(nlohmann::ordered_json& j, const BridgeCandidatePayload& p) {
    RecordJSON::write(j, p);
}
void from_json(const nlohmann::json& j, BridgeCandidatePayload& p) {
    RecordJSON::read(j, p, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, BridgeCandidatePayload& p) {
    RecordJSON::read(j, p, libraryRecords());
}

void to_json(nlohmann::json& j, const BridgeCompletePayload& p) {
    RecordJSON::write(j, p);
}
void to_json(nlohmann::ordered_json& j, const BridgeCompletePayload& p) {
    RecordJSON::write(j, p);
}
void from_json(const nlohmann::json& j, BridgeCompletePayload& p) {
    RecordJSON::read(j, p, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, BridgeCompletePayload& p) {
    RecordJSON::read(j, p, libraryRecords());
}

}  // namespace qv
