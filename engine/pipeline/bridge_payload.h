#pragma once
// A finished run as the JSON record the bridge streams and the app reads: every
// image a base64 PNG, every candidate with its own heat map and SVG inspection.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/run_results.h"
#include "base/svg/svg_inspection.h"

namespace qv {

struct BridgeCandidatePayload {
    std::string name;
    std::string svgText;
    std::string renderedPngB64;
    std::string diffPngB64;
    NativeAccuracyMetrics metrics;
    std::optional<double> rawSsim;
    std::int64_t tokens = 0;
    double decodeTps = 0;
    std::int64_t colorsSnapped = 0;
    bool bgStripped = false;
    std::string stoppedReason;
    bool repaired = false;
    bool truncated = false;
    SVGInspectionResult inspection;

    bool operator==(const BridgeCandidatePayload&) const = default;
};

struct BridgeCompletePayload {
    std::string jobId;
    std::string mode;
    std::string winnerName;
    double visionS = 0;
    double decodeWallS = 0;
    double totalS = 0;
    double peakMemoryGb = 0;
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    bool hasAlpha = false;
    std::string origPngB64;
    std::string diffPngB64;
    bool hasTimelapse = false;
    bool usedRecovery = false;
    std::vector<std::string> warnings;
    std::vector<BridgeCandidatePayload> candidates;
    std::optional<RouteDecision> routeDecision;

    bool operator==(const BridgeCompletePayload&) const = default;
};

// The first failing encoding, heat map or inspection ends it; no partial payload.
BridgeCompletePayload serializeResult(const std::string& jobID, const NativePipelineResult& result);

void to_json(nlohmann::json& j, const BridgeCandidatePayload& payload);
void to_json(nlohmann::ordered_json& j, const BridgeCandidatePayload& payload);
void from_json(const nlohmann::json& j, BridgeCandidatePayload& payload);
void from_json(const nlohmann::ordered_json& j, BridgeCandidatePayload& payload);

void to_json(nlohmann::json& j, const BridgeCompletePayload& payload);
void to_json(nlohmann::ordered_json& j, const BridgeCompletePayload& payload);
void from_json(const nlohmann::json& j, BridgeCompletePayload& payload);
void from_json(const nlohmann::ordered_json& j, BridgeCompletePayload& payload);

}  // namespace qv
