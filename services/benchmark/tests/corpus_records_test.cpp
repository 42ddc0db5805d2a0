/*
 * Checks the run configuration's mode list, plus the JSON form of checkpoint records and of the
 * metrics report. The helpers build one mode result and one image result with fixed values. Each
 * test encodes with CorpusRecords::encode or the nlohmann conversion, edits the JSON where needed,
 * and decodes. This pins which keys are written, which are required, and how non-finite scores
 * travel.
 */
#include "services/benchmark/corpus_records.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv {
namespace {

using nlohmann::json;

// Only the mode list varies; the other constructor arguments are fixed.
CorpusRunConfig configWithModes(std::vector<std::string> modes) {
    return CorpusRunConfig("m.json", "out", std::move(modes), false, std::nullopt, std::nullopt, {}, "q8");
}

CorpusModeResult modeResult(double ssim) {
    EditabilityMetrics editability;
    editability.pathCount = 3;
    editability.anchorNodeCount = 12;
    editability.editabilityScore = 0.75;
    editability.byteSize = 420;
    return {.mode = "fast",
            .svgPath = "svgs/a_fast.svg",
            .ssim = ssim,
            .edgeIoU = 0.5,
            .composite = 0.6,
            .wallSeconds = 1.25,
            .rssMB = 88.5,
            .editability = editability};
}

CorpusImageResult imageResult() {
    return {.id = "a",
            .bucket = CorpusBucket::noisyShopJpegs,
            .filename = "02_noisy_shop_jpegs/a.jpg",
            .source = "procedural",
            .width = 249,
            .height = 249,
            .diffHeatmapPath = std::nullopt,
            .modeResults = {},
            .error = std::nullopt};
}

TEST(CorpusRunConfig, ModesAreNormalisedInOrder) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    // Modes are trimmed and lower-cased, empty ones are dropped, and repeats are dropped keeping
    // the first position. So {" Fast", "fast", "", "ACCURATE\n"} becomes {"fast", "accurate"}. An
    // empty result falls back to facetor, and unknown names such as acurate pass through
    // unchanged.
    for (const Case& c : {Case{{" Fast", "fast", "", "ACCURATE\n"}, {"fast", "accurate"}},
                          Case{{}, {"facetor"}}, Case{{" ", "\t"}, {"facetor"}},
                          Case{{"Facetor", "facetor"}, {"facetor"}}, Case{{"acurate"}, {"acurate"}}}) {
        EXPECT_EQ(configWithModes(c.given).modes, c.expected);
    }
}

TEST(CorpusRecords, ImageResultWritesOnlyPresentOptionalsAndReadsBackEqual) {
    CorpusImageResult record = imageResult();
    const json bare = record;
    // The seven keys are the nine fields less the two absent optionals. mode_results is written as
    // an empty object even when there are no results.
    EXPECT_EQ(bare.size(), 7u);
    EXPECT_EQ(bare.at("mode_results"), json::object());
    EXPECT_EQ(bare.get<CorpusImageResult>(), record);

    record.modeResults["fast"] = modeResult(0.9);
    record.diffHeatmapPath = "diffs/a_fast_diff4x.png";
    record.error = "Unsupported mode: sketch";
    const std::string text = CorpusRecords::encode(record);
    EXPECT_NE(text.find("\"diffs/a_fast_diff4x.png\""), std::string::npos);
    EXPECT_EQ(json::parse(text).get<CorpusImageResult>(), record);
    // Re-encoding the decoded record gives the same text.
    EXPECT_EQ(CorpusRecords::encode(json::parse(text).get<CorpusImageResult>()), text);
}

TEST(CorpusRecords, AScoreThatIsNotANumberIsWrittenAsNullAndReadBack) {
    CorpusImageResult record = imageResult();
    record.modeResults["fast"] = modeResult(std::numeric_limits<double>::quiet_NaN());
    // Infinity takes the same path as NaN.
    record.modeResults["fast"].editability.editabilityScore = std::numeric_limits<double>::infinity();
    const std::string text = CorpusRecords::encode(record);
    const json written = json::parse(text);
    // JSON has no NaN or infinity, so both are written as null.
    EXPECT_TRUE(written["mode_results"]["fast"]["ssim"].is_null());
    EXPECT_TRUE(written["mode_results"]["fast"]["editability"]["editability_score"].is_null());
    const CorpusImageResult back = written.get<CorpusImageResult>();
    EXPECT_TRUE(std::isnan(back.modeResults.at("fast").ssim));
    // A null score reads back as NaN, so the infinite editability score comes back as NaN, not
    // infinity.
    EXPECT_TRUE(std::isnan(back.modeResults.at("fast").editability.editabilityScore));
    // Finite scores next to them are left unchanged.
    EXPECT_EQ(back.modeResults.at("fast").edgeIoU, 0.5);
}

TEST(CorpusRecords, DamagedCheckpointsDoNotDecode) {
    const json good = [] {
        CorpusImageResult record = imageResult();
        record.modeResults["fast"] = modeResult(0.9);
        return json(record);
    }();
    // A null heatmap path reads as absent, and unknown members are skipped.
    json nullHeatmap = good;
    nullHeatmap["diff_heatmap_path"] = nullptr;
    nullHeatmap["notes"] = "extra members are ignored";
    EXPECT_FALSE(nullHeatmap.get<CorpusImageResult>().diffHeatmapPath);

    // Each copy removes or alters one required piece. mode_results is required even though it may
    // be empty, and the bucket id must match in case.
    json noResults = good;
    noResults.erase("mode_results");
    json bucketCase = good;
    bucketCase["bucket"] = "02_NOISY_SHOP_JPEGS";
    json noEditability = good;
    noEditability["mode_results"]["fast"].erase("editability");
    json noOpenPaths = good;
    noOpenPaths["mode_results"]["fast"]["editability"].erase("open_paths");
    json missingScore = good;
    missingScore["mode_results"]["fast"].erase("ssim");
    for (const json& bad : {noResults, bucketCase, noEditability, noOpenPaths, missingScore})
        EXPECT_ANY_THROW(bad.get<CorpusImageResult>()) << bad.dump();

    // WorstEntry keeps its bucket as free text, so any string decodes without bucket checks.
    json worst = WorstEntry{"a", "any text at all", "fast", 0.1, 0.2, 0.3, 4};
    EXPECT_EQ(worst.get<WorstEntry>().bucket, "any text at all");
}

TEST(CorpusRecords, ReportRoundTripsAndKeepsEveryKey) {
    CorpusMetricsReport report;
    report.generatedAt = "2026-03-01T09:30:00Z";
    report.manifestPath = "benchmarks/corpus_manifest.json";
    report.precision = "q8";
    report.totalImages = 1;
    report.modesEvaluated = {"fast"};
    CorpusModeAggregate aggregate;
    aggregate.mode = "fast";
    aggregate.count = 1;
    report.overallAggregates["fast"] = aggregate;
    report.bucketSummaries.push_back({CorpusBucket::noisyShopJpegs,
                                      "Noisy Shop JPEGs",
                                      "mlx_accurate+postprocess",
                                      1,
                                      {{"fast", aggregate}}});
    report.worstSSIM = {WorstEntry{"a", "02_noisy_shop_jpegs", "fast", 0.9, 0.5, 0.75, 12}};
    report.results = {imageResult()};
    const std::string text = CorpusRecords::encode(report);
    const json written = json::parse(text);
    // worst_editability is never set in this report, yet its key must still be written.
    for (const char* key :
         {"bucket_summaries", "generated_at", "manifest_path", "modes_evaluated", "overall_aggregates",
          "precision", "results", "total_images", "worst_editability", "worst_ssim"})
        EXPECT_TRUE(written.contains(key)) << key;
    // Round-trip equality also covers the bucket summary and its nested aggregate.
    EXPECT_EQ(written.get<CorpusMetricsReport>(), report);
}

}  // namespace
}  // namespace qv
