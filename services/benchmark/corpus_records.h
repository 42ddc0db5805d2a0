#pragma once
// The records of a corpus run: its configuration, the result of each mode on each image, the
// statistics and aggregates report building derives from them, the report, and the progress
// notice sent per image. Checkpoints and corpus_metrics.json are their JSON form.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "engine/vec_bridge/fabrication_records.h"
#include "services/benchmark/corpus_bucket.h"

namespace qv {

struct CorpusRunConfig {
    // Modes are trimmed, lower-cased and de-duplicated in order; none left means "facetor".
    CorpusRunConfig(std::filesystem::path manifestURL, std::filesystem::path outDir,
                    std::vector<std::string> modes, bool resume, std::optional<int64_t> limit,
                    std::optional<CorpusBucket> bucketFilter,
                    std::map<std::string, std::filesystem::path> externalDirs, std::string precision);

    std::filesystem::path manifestURL;
    std::filesystem::path outDir;
    std::vector<std::string> modes;
    bool resume;
    std::optional<int64_t> limit;  // absent, zero or negative: every entry
    std::optional<CorpusBucket> bucketFilter;
    std::map<std::string, std::filesystem::path> externalDirs;  // comparator label -> folder of SVGs
    std::string precision;                                      // "q8" or "bf16", carried into the report
};

// A score that could not be computed is not a number; it is written as null and read back as not
// a number, and statistics leave it out (NonFinite::writtenAsNull in the tables below).
struct CorpusModeResult {
    std::string mode;
    std::string svgPath;  // relative to the output folder
    double ssim = 0;
    double edgeIoU = 0;
    double composite = 0;
    double wallSeconds = 0;
    double rssMB = 0;
    EditabilityMetrics editability;

    friend bool operator==(const CorpusModeResult&, const CorpusModeResult&) = default;
};

struct CorpusImageResult {
    std::string id;
    CorpusBucket bucket = CorpusBucket::cleanLogos;
    std::string filename;
    std::string source;
    int64_t width = 0;
    int64_t height = 0;
    std::optional<std::string> diffHeatmapPath;  // relative to the output folder
    std::map<std::string, CorpusModeResult> modeResults;
    // Why part of the image's work has no result: an unsupported mode, or a conversion,
    // measurement or comparator that failed.
    std::optional<std::string> error;

    friend bool operator==(const CorpusImageResult&, const CorpusImageResult&) = default;
};

struct CorpusMetricStats {
    double mean = 0;
    double median = 0;
    double p10 = 0;
    double p90 = 0;

    friend bool operator==(const CorpusMetricStats&, const CorpusMetricStats&) = default;
};

struct CorpusModeAggregate {
    std::string mode;
    int64_t count = 0;
    CorpusMetricStats ssim;
    CorpusMetricStats edgeIoU;
    CorpusMetricStats composite;
    CorpusMetricStats editabilityScore;
    double meanAnchorNodes = 0;
    double meanByteSize = 0;
    double meanWallSeconds = 0;
    double peakRssMB = 0;
    double cricutReadyRate = 0;  // a fraction from 0 to 1

    friend bool operator==(const CorpusModeAggregate&, const CorpusModeAggregate&) = default;
};

struct CorpusBucketSummary {
    CorpusBucket bucket = CorpusBucket::cleanLogos;
    std::string displayTitle;
    std::string expectedStrategy;
    int64_t imageCount = 0;
    std::map<std::string, CorpusModeAggregate> modeAggregates;

    friend bool operator==(const CorpusBucketSummary&, const CorpusBucketSummary&) = default;
};

struct WorstEntry {
    std::string id;
    std::string bucket;  // any text decodes
    std::string mode;
    double ssim = 0;
    double edgeIoU = 0;
    double editabilityScore = 0;
    int64_t anchorNodes = 0;

    friend bool operator==(const WorstEntry&, const WorstEntry&) = default;
};

struct CorpusMetricsReport {
    std::string generatedAt;
    std::string manifestPath;
    std::string precision;
    int64_t totalImages = 0;
    std::vector<std::string> modesEvaluated;
    std::map<std::string, CorpusModeAggregate> overallAggregates;
    std::vector<CorpusBucketSummary> bucketSummaries;
    std::vector<WorstEntry> worstSSIM;
    std::vector<WorstEntry> worstEditability;
    std::vector<CorpusImageResult> results;

    friend bool operator==(const CorpusMetricsReport&, const CorpusMetricsReport&) = default;
};

struct CorpusProgressEvent {
    int64_t index = 0;  // zero-based position in the selection
    int64_t total = 0;
    std::string imageID;
    CorpusBucket bucket = CorpusBucket::cleanLogos;
    bool resumed = false;
    // "resumed" (taken whole from its checkpoint), "completed" (worked and checkpointed) or
    // "failed" (worked and checkpointed, but a conversion or measurement failed: see its error).
    std::string status;
};

// The editability record's own form, except that its two ratios are null when not a number.
struct CorpusEditabilityJSON {
    static void write(nlohmann::json& json, const EditabilityMetrics& metrics);
    static void read(const nlohmann::json& json, EditabilityMetrics& metrics);
};

template <>
struct RecordTable<CorpusModeResult> {
    using R = CorpusModeResult;
    static constexpr std::string_view name = "CorpusModeResult";
    static constexpr auto members = std::tuple{
        field("mode", &R::mode),
        field("svg_path", &R::svgPath),
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
        field("wall_seconds", &R::wallSeconds),
        field("rss_mb", &R::rssMB),
        custom<CorpusEditabilityJSON>("editability", &R::editability),
    };
    static constexpr NonFinite nonFinite = NonFinite::writtenAsNull;
};

template <>
struct RecordTable<CorpusImageResult> {
    using R = CorpusImageResult;
    static constexpr std::string_view name = "CorpusImageResult";
    static constexpr auto members = std::tuple{
        field("id", &R::id),
        field("bucket", &R::bucket),
        field("filename", &R::filename),
        field("source", &R::source),
        field("width", &R::width),
        field("height", &R::height),
        field("diff_heatmap_path", &R::diffHeatmapPath),
        field("mode_results", &R::modeResults),
        field("error", &R::error),
    };
};

template <>
struct RecordTable<CorpusMetricStats> {
    using R = CorpusMetricStats;
    static constexpr std::string_view name = "CorpusMetricStats";
    static constexpr auto members = std::tuple{
        field("mean", &R::mean),
        field("median", &R::median),
        field("p10", &R::p10),
        field("p90", &R::p90),
    };
    static constexpr NonFinite nonFinite = NonFinite::writtenAsNull;
};

template <>
struct RecordTable<CorpusModeAggregate> {
    using R = CorpusModeAggregate;
    static constexpr std::string_view name = "CorpusModeAggregate";
    static constexpr auto members = std::tuple{
        field("mode", &R::mode),
        field("count", &R::count),
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
        field("editability_score", &R::editabilityScore),
        field("mean_anchor_nodes", &R::meanAnchorNodes),
        field("mean_byte_size", &R::meanByteSize),
        field("mean_wall_seconds", &R::meanWallSeconds),
        field("peak_rss_mb", &R::peakRssMB),
        field("cricut_ready_rate", &R::cricutReadyRate),
    };
    static constexpr NonFinite nonFinite = NonFinite::writtenAsNull;
};

template <>
struct RecordTable<CorpusBucketSummary> {
    using R = CorpusBucketSummary;
    static constexpr std::string_view name = "CorpusBucketSummary";
    static constexpr auto members = std::tuple{
        field("bucket", &R::bucket),
        field("display_title", &R::displayTitle),
        field("expected_strategy", &R::expectedStrategy),
        field("image_count", &R::imageCount),
        field("mode_aggregates", &R::modeAggregates),
    };
};

template <>
struct RecordTable<WorstEntry> {
    using R = WorstEntry;
    static constexpr std::string_view name = "WorstEntry";
    static constexpr auto members = std::tuple{
        field("id", &R::id),
        field("bucket", &R::bucket),
        field("mode", &R::mode),
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("editability_score", &R::editabilityScore),
        field("anchor_nodes", &R::anchorNodes),
    };
    static constexpr NonFinite nonFinite = NonFinite::writtenAsNull;
};

template <>
struct RecordTable<CorpusMetricsReport> {
    using R = CorpusMetricsReport;
    static constexpr std::string_view name = "CorpusMetricsReport";
    static constexpr auto members = std::tuple{
        field("generated_at", &R::generatedAt),
        field("manifest_path", &R::manifestPath),
        field("precision", &R::precision),
        field("total_images", &R::totalImages),
        field("modes_evaluated", &R::modesEvaluated),
        field("overall_aggregates", &R::overallAggregates),
        field("bucket_summaries", &R::bucketSummaries),
        field("worst_ssim", &R::worstSSIM),
        field("worst_editability", &R::worstEditability),
        field("results", &R::results),
    };
};

// Absent optionals are left out; every other key is required on reading, with its own type.
void to_json(nlohmann::json& json, const CorpusModeResult& value);
void from_json(const nlohmann::json& json, CorpusModeResult& value);
void to_json(nlohmann::json& json, const CorpusImageResult& value);
void from_json(const nlohmann::json& json, CorpusImageResult& value);
void to_json(nlohmann::json& json, const CorpusMetricStats& value);
void from_json(const nlohmann::json& json, CorpusMetricStats& value);
void to_json(nlohmann::json& json, const CorpusModeAggregate& value);
void from_json(const nlohmann::json& json, CorpusModeAggregate& value);
void to_json(nlohmann::json& json, const CorpusBucketSummary& value);
void from_json(const nlohmann::json& json, CorpusBucketSummary& value);
void to_json(nlohmann::json& json, const WorstEntry& value);
void from_json(const nlohmann::json& json, WorstEntry& value);
void to_json(nlohmann::json& json, const CorpusMetricsReport& value);
void from_json(const nlohmann::json& json, CorpusMetricsReport& value);

namespace CorpusRecords {

// Pretty-printed with sorted keys and plain slashes, ending with a line break.
std::string encode(const nlohmann::json& record);

}  // namespace CorpusRecords
}  // namespace qv
