#include "services/benchmark/corpus_records.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/json/pretty_json.h"
#include "engine/vec_bridge/record_json.h"
#include "base/strings/strings.h"

namespace qv {
namespace {

using nlohmann::json;

// A score that is not finite is written as null, so one bad score never makes a checkpoint or
// the report unwritable.
json numberOrNull(double value) {
    return std::isfinite(value) ? json(value) : json(nullptr);
}

// Required, and null reads as not a number.
double nullableNumber(const RecordReader& r, const char* key) {
    if (!r.json.contains(key))
        throw RecordDecodingError(std::string(r.record) + ": missing key '" + key + "'");
    return r.optionalNumber(key).value_or(std::numeric_limits<double>::quiet_NaN());
}

CorpusBucket bucketMember(const RecordReader& r) {
    const std::string id = r.text("bucket");
    const auto bucket = CorpusBuckets::fromRaw(id);
    if (!bucket)
        throw RecordDecodingError(std::string(r.record) + ": unknown bucket '" + id + "'");
    return *bucket;
}

template <typename Value>
std::map<std::string, Value> recordMap(const RecordReader& r, const char* key) {
    const json& object = r.member(key);
    if (!object.is_object())
        throw RecordDecodingError(std::string(r.record) + ": " + key + " is not an object");
    std::map<std::string, Value> values;
    for (const auto& [name, member] : object.items()) {
        Value value;
        from_json(member, value);
        values.emplace(name, std::move(value));
    }
    return values;
}

template <typename Value>
std::vector<Value> recordList(const RecordReader& r, const char* key) {
    std::vector<Value> values;
    for (const json& member : r.list(key)) {
        Value value;
        from_json(member, value);
        values.push_back(std::move(value));
    }
    return values;
}

// The editability record's own form, except that its two ratios may be null.
json editabilityJSON(const EditabilityMetrics& metrics) {
    EditabilityMetrics finite = metrics;
    if (!std::isfinite(finite.cubicCurveRatio))
        finite.cubicCurveRatio = 0;
    if (!std::isfinite(finite.editabilityScore))
        finite.editabilityScore = 0;
    json object = finite;
    object["cubic_curve_ratio"] = numberOrNull(metrics.cubicCurveRatio);
    object["editability_score"] = numberOrNull(metrics.editabilityScore);
    return object;
}

EditabilityMetrics editabilityFromJSON(const json& object) {
    json finite = object;
    const bool nullRatio =
        finite.is_object() && finite.contains("cubic_curve_ratio") && finite["cubic_curve_ratio"].is_null();
    const bool nullScore =
        finite.is_object() && finite.contains("editability_score") && finite["editability_score"].is_null();
    if (nullRatio)
        finite["cubic_curve_ratio"] = 0.0;
    if (nullScore)
        finite["editability_score"] = 0.0;
    EditabilityMetrics metrics = finite.get<EditabilityMetrics>();
    if (nullRatio)
        metrics.cubicCurveRatio = std::numeric_limits<double>::quiet_NaN();
    if (nullScore)
        metrics.editabilityScore = std::numeric_limits<double>::quiet_NaN();
    return metrics;
}

}  // namespace

void to_json(json& j, const CorpusModeResult& v) {
    j = {{"mode", v.mode},
         {"svg_path", v.svgPath},
         {"ssim", numberOrNull(v.ssim)},
         {"edge_iou", numberOrNull(v.edgeIoU)},
         {"composite", numberOrNull(v.composite)},
         {"wall_seconds", numberOrNull(v.wallSeconds)},
         {"rss_mb", numberOrNull(v.rssMB)},
         {"editability", editabilityJSON(v.editability)}};
}

void from_json(const json& j, CorpusModeResult& v) {
    const RecordReader r = readRecord(j, "CorpusModeResult");
    v.mode = r.text("mode");
    v.svgPath = r.text("svg_path");
    v.ssim = nullableNumber(r, "ssim");
    v.edgeIoU = nullableNumber(r, "edge_iou");
    v.composite = nullableNumber(r, "composite");
    v.wallSeconds = nullableNumber(r, "wall_seconds");
    v.rssMB = nullableNumber(r, "rss_mb");
    v.editability = editabilityFromJSON(r.member("editability"));
}

void to_json(json& j, const CorpusImageResult& v) {
    j = {{"id", v.id},
         {"bucket", std::string(CorpusBuckets::rawValue(v.bucket))},
         {"filename", v.filename},
         {"source", v.source},
         {"width", v.width},
         {"height", v.height},
         {"mode_results", json::object()}};
    for (const auto& [mode, result] : v.modeResults) j["mode_results"][mode] = result;
    if (v.diffHeatmapPath)
        j["diff_heatmap_path"] = *v.diffHeatmapPath;
    if (v.error)
        j["error"] = *v.error;
}

void from_json(const json& j, CorpusImageResult& v) {
    const RecordReader r = readRecord(j, "CorpusImageResult");
    v.id = r.text("id");
    v.bucket = bucketMember(r);
    v.filename = r.text("filename");
    v.source = r.text("source");
    v.width = r.integer("width");
    v.height = r.integer("height");
    v.diffHeatmapPath = r.optionalText("diff_heatmap_path");
    v.modeResults = recordMap<CorpusModeResult>(r, "mode_results");
    v.error = r.optionalText("error");
}

void to_json(json& j, const CorpusMetricStats& v) {
    j = {{"mean", numberOrNull(v.mean)},
         {"median", numberOrNull(v.median)},
         {"p10", numberOrNull(v.p10)},
         {"p90", numberOrNull(v.p90)}};
}

void from_json(const json& j, CorpusMetricStats& v) {
    const RecordReader r = readRecord(j, "CorpusMetricStats");
    v.mean = nullableNumber(r, "mean");
    v.median = nullableNumber(r, "median");
    v.p10 = nullableNumber(r, "p10");
    v.p90 = nullableNumber(r, "p90");
}

void to_json(json& j, const CorpusModeAggregate& v) {
    j = {{"mode", v.mode},
         {"count", v.count},
         {"ssim", v.ssim},
         {"edge_iou", v.edgeIoU},
         {"composite", v.composite},
         {"editability_score", v.editabilityScore},
         {"mean_anchor_nodes", numberOrNull(v.meanAnchorNodes)},
         {"mean_byte_size", numberOrNull(v.meanByteSize)},
         {"mean_wall_seconds", numberOrNull(v.meanWallSeconds)},
         {"peak_rss_mb", numberOrNull(v.peakRssMB)},
         {"cricut_ready_rate", numberOrNull(v.cricutReadyRate)}};
}

void from_json(const json& j, CorpusModeAggregate& v) {
    const RecordReader r = readRecord(j, "CorpusModeAggregate");
    v.mode = r.text("mode");
    v.count = r.integer("count");
    v.ssim = r.member("ssim").get<CorpusMetricStats>();
    v.edgeIoU = r.member("edge_iou").get<CorpusMetricStats>();
    v.composite = r.member("composite").get<CorpusMetricStats>();
    v.editabilityScore = r.member("editability_score").get<CorpusMetricStats>();
    v.meanAnchorNodes = nullableNumber(r, "mean_anchor_nodes");
    v.meanByteSize = nullableNumber(r, "mean_byte_size");
    v.meanWallSeconds = nullableNumber(r, "mean_wall_seconds");
    v.peakRssMB = nullableNumber(r, "peak_rss_mb");
    v.cricutReadyRate = nullableNumber(r, "cricut_ready_rate");
}

void to_json(json& j, const CorpusBucketSummary& v) {
    j = {{"bucket", std::string(CorpusBuckets::rawValue(v.bucket))},
         {"display_title", v.displayTitle},
         {"expected_strategy", v.expectedStrategy},
         {"image_count", v.imageCount},
         {"mode_aggregates", json::object()}};
    for (const auto& [mode, aggregate] : v.modeAggregates) j["mode_aggregates"][mode] = aggregate;
}

void from_json(const json& j, CorpusBucketSummary& v) {
    const RecordReader r = readRecord(j, "CorpusBucketSummary");
    v.bucket = bucketMember(r);
    v.displayTitle = r.text("display_title");
    v.expectedStrategy = r.text("expected_strategy");
    v.imageCount = r.integer("image_count");
    v.modeAggregates = recordMap<CorpusModeAggregate>(r, "mode_aggregates");
}

void to_json(json& j, const WorstEntry& v) {
    j = {{"id", v.id},
         {"bucket", v.bucket},
         {"mode", v.mode},
         {"ssim", numberOrNull(v.ssim)},
         {"edge_iou", numberOrNull(v.edgeIoU)},
         {"editability_score", numberOrNull(v.editabilityScore)},
         {"anchor_nodes", v.anchorNodes}};
}

void from_json(const json& j, WorstEntry& v) {
    const RecordReader r = readRecord(j, "WorstEntry");
    v.id = r.text("id");
    v.bucket = r.text("bucket");
    v.mode = r.text("mode");
    v.ssim = nullableNumber(r, "ssim");
    v.edgeIoU = nullableNumber(r, "edge_iou");
    v.editabilityScore = nullableNumber(r, "editability_score");
    v.anchorNodes = r.integer("anchor_nodes");
}

void to_json(json& j, const CorpusMetricsReport& v) {
    j = {{"generated_at", v.generatedAt},
         {"manifest_path", v.manifestPath},
         {"precision", v.precision},
         {"total_images", v.totalImages},
         {"modes_evaluated", v.modesEvaluated},
         {"overall_aggregates", json::object()},
         {"bucket_summaries", v.bucketSummaries},
         {"worst_ssim", v.worstSSIM},
         {"worst_editability", v.worstEditability},
         {"results", v.results}};
    for (const auto& [mode, aggregate] : v.overallAggregates) j["overall_aggregates"][mode] = aggregate;
}

void from_json(const json& j, CorpusMetricsReport& v) {
    const RecordReader r = readRecord(j, "CorpusMetricsReport");
    v.generatedAt = r.text("generated_at");
    v.manifestPath = r.text("manifest_path");
    v.precision = r.text("precision");
    v.totalImages = r.integer("total_images");
    v.modesEvaluated = r.texts("modes_evaluated");
    v.overallAggregates = recordMap<CorpusModeAggregate>(r, "overall_aggregates");
    v.bucketSummaries = recordList<CorpusBucketSummary>(r, "bucket_summaries");
    v.worstSSIM = recordList<WorstEntry>(r, "worst_ssim");
    v.worstEditability = recordList<WorstEntry>(r, "worst_editability");
    v.results = recordList<CorpusImageResult>(r, "results");
}

namespace {

std::string normalisedMode(const std::string& mode) {
    return strings::toLower(strings::trimAsciiSpace(mode));
}

std::vector<std::string> normalisedModes(const std::vector<std::string>& modes) {
    std::vector<std::string> kept;
    for (const std::string& mode : modes) {
        std::string name = normalisedMode(mode);
        if (!name.empty() && std::find(kept.begin(), kept.end(), name) == kept.end())
            kept.push_back(std::move(name));
    }
    if (kept.empty())
        kept.push_back("facetor");
    return kept;
}

}  // namespace

CorpusRunConfig::CorpusRunConfig(std::filesystem::path manifestURL, std::filesystem::path outDir,
                                 std::vector<std::string> modes, bool resume, std::optional<int64_t> limit,
                                 std::optional<CorpusBucket> bucketFilter,
                                 std::map<std::string, std::filesystem::path> externalDirs,
                                 std::string precision)
    : manifestURL(std::move(manifestURL)),
      outDir(std::move(outDir)),
      modes(normalisedModes(modes)),
      resume(resume),
      limit(limit),
      bucketFilter(bucketFilter),
      externalDirs(std::move(externalDirs)),
      precision(std::move(precision)) {}

namespace CorpusRecords {

std::string encode(const nlohmann::json& record) {
    return PrettyJSON::write(record) + "\n";
}

}  // namespace CorpusRecords
}  // namespace qv
