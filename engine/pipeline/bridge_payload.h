/*
 * Declares the two records the bridge sends when a run finishes. RecordTable maps each member to
 * its snake_case JSON key, and RecordJSON reads and writes the records through those tables.
 * BridgeCompletePayload holds one BridgeCandidatePayload per evaluated candidate, filled by
 * serializeResult in the result's order.
 */
#pragma once
// A finished run as the JSON record the bridge streams and the app reads: every
// image a base64 PNG, every candidate with its own heat map and SVG inspection.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"
#include "base/svg/svg_inspection.h"

namespace qv {

// One evaluated candidate: its final SVG, two base64 PNG previews, its scores, and facts from
// decoding, repair and post-processing.
struct BridgeCandidatePayload {
    std::string name;
    std::string svgText;
    std::string renderedPngB64;
    std::string diffPngB64;
    NativeAccuracyMetrics metrics;
    // SSIM of the repaired SVG before post-processing; empty when that baseline was not scored.
    std::optional<double> rawSsim;
    std::int64_t tokens = 0;
    // Copied from the raw candidate's decodeTPS.
    double decodeTps = 0;
    std::int64_t colorsSnapped = 0;
    bool bgStripped = false;
    // The decoder's stop reason. Values starting with "loop_guard" are what needsLoopRecovery
    // looks for.
    std::string stoppedReason;
    bool repaired = false;
    // Set when repair closed a truncated tail. Such candidates rank below complete ones.
    bool truncated = false;
    SVGInspectionResult inspection;

    bool operator==(const BridgeCandidatePayload&) const = default;
};

struct BridgeCompletePayload {
    std::string jobId;
    // The raw string of the run's mode, not the enum.
    std::string mode;
    std::string winnerName;
    // Copied from visionSeconds, decodeWallSeconds and totalSeconds of the result.
    double visionS = 0;
    double decodeWallS = 0;
    double totalS = 0;
    double peakMemoryGb = 0;
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    bool hasAlpha = false;
    std::string origPngB64;
    std::string diffPngB64;
    // Only says that timelapse SVGs exist; they are not part of this record.
    bool hasTimelapse = false;
    bool usedRecovery = false;
    std::vector<std::string> warnings;
    std::vector<BridgeCandidatePayload> candidates;
    // Empty whenever the result holds no route decision.
    std::optional<RouteDecision> routeDecision;

    bool operator==(const BridgeCompletePayload&) const = default;
};

// The first failing encoding, heat map or inspection ends it; no partial payload.
BridgeCompletePayload serializeResult(const std::string& jobID, const NativePipelineResult& result);

// Each field() pairs a JSON key with a member; renaming a key changes the JSON the app reads.
template <>
struct RecordTable<BridgeCandidatePayload> {
    using R = BridgeCandidatePayload;
    static constexpr std::string_view name = "BridgeCandidatePayload";
    static constexpr auto members = std::tuple{
        field("name", &R::name),
        field("svg_text", &R::svgText),
        field("rendered_png_b64", &R::renderedPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("metrics", &R::metrics),
        field("raw_ssim", &R::rawSsim),
        field("tokens", &R::tokens),
        field("decode_tps", &R::decodeTps),
        field("colors_snapped", &R::colorsSnapped),
        field("bg_stripped", &R::bgStripped),
        field("stopped_reason", &R::stoppedReason),
        field("repaired", &R::repaired),
        field("truncated", &R::truncated),
        field("inspection", &R::inspection),
    };
};

// route_decision is optional and nests a RouteDecision, encoded through its own RecordTable in
// auto_router.h.
template <>
struct RecordTable<BridgeCompletePayload> {
    using R = BridgeCompletePayload;
    static constexpr std::string_view name = "BridgeCompletePayload";
    static constexpr auto members = std::tuple{
        field("job_id", &R::jobId),
        field("mode", &R::mode),
        field("winner_name", &R::winnerName),
        field("vision_s", &R::visionS),
        field("decode_wall_s", &R::decodeWallS),
        field("total_s", &R::totalS),
        field("peak_memory_gb", &R::peakMemoryGb),
        field("orig_width", &R::origWidth),
        field("orig_height", &R::origHeight),
        field("has_alpha", &R::hasAlpha),
        field("orig_png_b64", &R::origPngB64),
        field("diff_png_b64", &R::diffPngB64),
        field("has_timelapse", &R::hasTimelapse),
        field("used_recovery", &R::usedRecovery),
        field("warnings", &R::warnings),
        field("candidates", &R::candidates),
        field("route_decision", &R::routeDecision),
    };
};

// Read as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& j, const BridgeCandidatePayload& payload);
void to_json(nlohmann::ordered_json& j, const BridgeCandidatePayload& payload);
void from_json(const nlohmann::json& j, BridgeCandidatePayload& payload);
void from_json(const nlohmann::ordered_json& j, BridgeCandidatePayload& payload);

void to_json(nlohmann::json& j, const BridgeCompletePayload& payload);
void to_json(nlohmann::ordered_json& j, const BridgeCompletePayload& payload);
void from_json(const nlohmann::json& j, BridgeCompletePayload& payload);
void from_json(const nlohmann::ordered_json& j, BridgeCompletePayload& payload);

}  // namespace qv
