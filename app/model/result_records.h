/*
 * Defines the finished-conversion records and their RecordTable key maps, which RecordJSON uses to
 * move them to and from snake_case JSON. A CompleteResultDTO holds the run as a whole, an optional
 * RouteDecisionDTO and a list of CandidateDTO. Each candidate nests its own AccuracyMetricsDTO
 * scores and SVGInspection, so decoding a result decodes all of these through their own hooks.
 * winnerName is a candidate name, not an index; SessionItem::applyResult finds the winner by
 * comparing it with each candidate's name.
 */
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
#include "base/json/record_table.h"

namespace qv::app {

struct RouteDecisionDTO {
    std::string selectedMode;   // "auto", "fast", "accurate" or "facetor"
    std::string facetorPreset;  // "default", "bw_line_art" or "photo_detailed"
    std::string reason;
    double confidence = 0;
    double elapsedMs = 0;

    // The router sent the image to the tracer.
    bool isPixelTrace() const { return selectedMode == "facetor"; }

    friend bool operator==(const RouteDecisionDTO&, const RouteDecisionDTO&) = default;
};

// name is both the candidate's identity, through id(), and the key of SessionItem's
// candidateStates map, so two candidates with the same name share one edit state.
struct CandidateDTO {
    std::string name;
    std::string svgText;
    std::string renderedPngB64;
    std::string diffPngB64;
    AccuracyMetricsDTO metrics;
    // Optional, unlike the scores in metrics, so a candidate may carry no raw figure.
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
    // An empty optional means the result has no router decision; it must hold a value before
    // isPixelTrace is called on it.
    std::optional<RouteDecisionDTO> routeDecision;
    // SessionItem::selectedCandidateIndex indexes into this vector, so reordering it changes which
    // candidate is active.
    std::vector<CandidateDTO> candidates;
};

}  // namespace qv::app

// Every RouteDecisionDTO member is listed with field, so all five keys make up the record's JSON
// form.
template <>
struct qv::RecordTable<qv::app::RouteDecisionDTO> {
    using R = app::RouteDecisionDTO;
    static constexpr std::string_view name = "RouteDecisionDTO";
    static constexpr auto members = std::tuple{
        field("selected_mode", &R::selectedMode),
        field("facetor_preset", &R::facetorPreset),
        field("reason", &R::reason),
        field("confidence", &R::confidence),
        field("elapsed_ms", &R::elapsedMs),
    };
};

// metrics and inspection are nested records, read and written through their own tables.
template <>
struct qv::RecordTable<qv::app::CandidateDTO> {
    using R = app::CandidateDTO;
    static constexpr std::string_view name = "CandidateDTO";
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

// route_decision maps onto the optional member and candidates onto the list, each element going
// through the CandidateDTO table.
template <>
struct qv::RecordTable<qv::app::CompleteResultDTO> {
    using R = app::CompleteResultDTO;
    static constexpr std::string_view name = "CompleteResultDTO";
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
        field("route_decision", &R::routeDecision),
        field("candidates", &R::candidates),
    };
};

namespace qv::app {

// Declared in qv::app beside the records so nlohmann::json finds them by argument-dependent lookup
// when a result and its nested records are converted.
void to_json(nlohmann::json& json, const RouteDecisionDTO& value);
void from_json(const nlohmann::json& json, RouteDecisionDTO& value);
void to_json(nlohmann::json& json, const CandidateDTO& value);
void from_json(const nlohmann::json& json, CandidateDTO& value);
void to_json(nlohmann::json& json, const CompleteResultDTO& value);
void from_json(const nlohmann::json& json, CompleteResultDTO& value);

}  // namespace qv::app
