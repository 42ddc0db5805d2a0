/*
 * JSON conversion for the run records, the constructor that normalises a run's mode list, and the
 * shared text encoding. Most records go straight through the generic record codec using their
 * RecordTable. Editability metrics have their own converter, so that a ratio that is not a number
 * is written as null and read back as not a number. CorpusRecords::encode is the common
 * pretty-printed form used for checkpoints and the report.
 */
#include "services/benchmark/corpus_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/json/pretty_json.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "base/strings/strings.h"

namespace qv {

// The record's own converter only ever sees finite numbers, because non-finite ratios are replaced
// by 0 in a copy first. Afterwards the two keys are overwritten from the original values. For
// example, a NaN ratio is written as 0, and that 0 then becomes null.
void CorpusEditabilityJSON::write(nlohmann::json& json, const EditabilityMetrics& metrics) {
    EditabilityMetrics finite = metrics;
    if (!std::isfinite(finite.cubicCurveRatio))
        finite.cubicCurveRatio = 0;
    if (!std::isfinite(finite.editabilityScore))
        finite.editabilityScore = 0;
    json = finite;
    const auto numberOrNull = [](double value) {
        return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
    };
    json["cubic_curve_ratio"] = numberOrNull(metrics.cubicCurveRatio);
    json["editability_score"] = numberOrNull(metrics.editabilityScore);
}

// This reverses write: a null ratio becomes 0.0 so the record's own decoder accepts it, and is
// then set back to NaN. If a key is absent, it is left for that decoder to judge.
void CorpusEditabilityJSON::read(const nlohmann::json& json, EditabilityMetrics& metrics) {
    nlohmann::json finite = json;
    const bool nullRatio =
        finite.is_object() && finite.contains("cubic_curve_ratio") && finite["cubic_curve_ratio"].is_null();
    const bool nullScore =
        finite.is_object() && finite.contains("editability_score") && finite["editability_score"].is_null();
    if (nullRatio)
        finite["cubic_curve_ratio"] = 0.0;
    if (nullScore)
        finite["editability_score"] = 0.0;
    // Both flags are taken before the substitution, because after it the keys no longer hold null.
    metrics = finite.get<EditabilityMetrics>();
    if (nullRatio)
        metrics.cubicCurveRatio = std::numeric_limits<double>::quiet_NaN();
    if (nullScore)
        metrics.editabilityScore = std::numeric_limits<double>::quiet_NaN();
}

void to_json(nlohmann::json& json, const CorpusModeResult& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CorpusModeResult& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CorpusImageResult& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CorpusImageResult& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CorpusMetricStats& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CorpusMetricStats& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CorpusModeAggregate& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CorpusModeAggregate& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CorpusBucketSummary& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CorpusBucketSummary& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const WorstEntry& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, WorstEntry& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CorpusMetricsReport& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CorpusMetricsReport& value) {
    RecordJSON::read(json, value, recordDecoding());
}

namespace {

// Trimming comes before lowercasing, so " Facetor\t" becomes "facetor".
std::string normalisedMode(const std::string& mode) {
    return strings::toLower(strings::trimAsciiSpace(mode));
}

// Duplicates are detected after normalising, and the first occurrence keeps its place. For
// example, {"Facetor", "facetor ", " ", "x"} gives {"facetor", "x"}. An input that is empty, or
// only blank, gives {"facetor"}.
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

// In modes(normalisedModes(modes)), the inner name refers to the constructor parameter, not the
// member, so normalisation runs on the caller's list.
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

// Every checkpoint and report file written through this function ends with a line break.
std::string encode(const nlohmann::json& record) {
    return PrettyJSON::write(record) + "\n";
}

}  // namespace CorpusRecords
}  // namespace qv
