#pragma once
// One finished conversion as the studio keeps it: the run's timings, pictures and warnings, the
// router's reason, and every scored candidate with its SVG, pictures, scores and decode figures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/model/inspection_records.h"
#include "app/model/result_metrics.h"

namespace qv::app {

struct RouteDecisionDTO {
    std::string selectedMode;   // "auto", "fast", "accurate" or "facetor"
    std::string facetorPreset;  // "default", "bw_line_art" or "photo_detailed"
    std::string reason;
    double confidence = 0;
    double elapsedMs = 0;

    friend bool operator==(const RouteDecisionDTO&, const RouteDecisionDTO&) = default;
};

struct CandidateDTO {
    std::string name;
    std::string svgText;
    std::string renderedPngB64;
    std::string diffPngB64;
    AccuracyMetricsDTO metrics;
    std::optional<double> rawSsim;
    std::int64_t tokens = 0;
    double decodeTps = 0;
    std::int64_t colorsSnapped = 0;
    bool bgStripped = false;
    std::string stoppedReason;
    bool repaired = false;
    bool truncated = false;
    SVGInspection inspection;

    const std::string& id() const { return name; }
    // The title the candidate strip shows.
    std::string displayTitle() const;
    // The engineering name the telemetry panel shows.
    std::string technicalLabel() const;

    friend bool operator==(const CandidateDTO&, const CandidateDTO&) = default;
};

struct CompleteResultDTO {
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
    std::optional<RouteDecisionDTO> routeDecision;
    std::vector<CandidateDTO> candidates;
};

void to_json(nlohmann::json& json, const RouteDecisionDTO& value);
void from_json(const nlohmann::json& json, RouteDecisionDTO& value);
void to_json(nlohmann::json& json, const CandidateDTO& value);
void from_json(const nlohmann::json& json, CandidateDTO& value);
void to_json(nlohmann::json& json, const CompleteResultDTO& value);
void from_json(const nlohmann::json& json, CompleteResultDTO& value);

}  // namespace qv::app
