/*
 * Runs `CorpusRunner::run` end to end over small generated corpora in scratch folders, checking
 * output files, progress events, checkpoints and resume, comparators, selection, failures and path
 * handling. `SmallCorpus` writes 48x48 PNGs and their manifest, and `Events` records each progress
 * callback. `noModel` fails the test if a model engine is ever requested, which proves that
 * tracer-only runs need none. `handing` gives out one shared `FakeEngine` and counts how often the
 * factory is called. Resume cases depend on the checkpoints, SVGs and diffs left by an earlier run
 * in the same output folder.
 */
#include "services/benchmark/corpus_runner.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "benchmark_test_support.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "tests/support/special_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using benchmark_test::FakeEngine;
using benchmark_test::readFile;
using benchmark_test::ScratchFolder;
using benchmark_test::writeFile;
using nlohmann::json;

// A corpus of small generated images, alternating between two buckets, and its manifest.
struct SmallCorpus {
    // It must stay the first member: the members below are initialised in declaration order and
    // are built from its path.
    ScratchFolder scratch;
    fs::path manifestURL = scratch / "corpus_manifest.json";
    fs::path outDir = scratch / "run";
    CorpusManifest manifest;

    // Odd numbers go to clean logos and even numbers to charts, so img_1, img_3 and img_5 are
    // logos. Each file lives under "<bucket raw value>/<id>.png" inside the corpus folder.
    explicit SmallCorpus(int count) {
        manifest.version = "1.0";
        manifest.generatedAt = "2026-03-01T09:30:00Z";
        manifest.corpusRoot = (scratch / "corpus").string();
        for (int i = 1; i <= count; ++i) {
            const CorpusBucket bucket = i % 2 ? CorpusBucket::cleanLogos : CorpusBucket::chartsDiagrams;
            const std::string id = "img_" + std::to_string(i);
            const std::string filename = std::string(CorpusBuckets::rawValue(bucket)) + "/" + id + ".png";
            benchmark_test::writePNG(scratch / "corpus" / filename, 48);
            manifest.entries.push_back({.id = id,
                                        .bucket = bucket,
                                        .filename = filename,
                                        .source = "procedural",
                                        .license = "CC0-1.0",
                                        .hasGroundTruthSVG = false,
                                        .groundTruthSVGPath = std::nullopt,
                                        .tags = {},
                                        .notes = "",
                                        .width = 48,
                                        .height = 48});
        }
        manifest.totalCount = count;
        save();
    }
    // Tests that edit `manifest` call this again so that the next run reads the change.
    void save() const { writeFile(manifestURL, CorpusManifests::encode(manifest)); }

    CorpusRunConfig config(std::vector<std::string> modes, bool resume = false,
                           std::map<std::string, fs::path> external = {}) const {
        return CorpusRunConfig(manifestURL, outDir, std::move(modes), resume, std::nullopt, std::nullopt,
                               std::move(external), "bf16");
    }
};

struct Events {
    std::vector<CorpusProgressEvent> seen;
    // The lambda captures `this`, so the Events object must outlive the run it observes.
    CorpusRunner::ProgressCallback callback() {
        return [this](const CorpusProgressEvent& event) { seen.push_back(event); };
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& event : seen) out.push_back(event.status);
        return out;
    }
};

// Used wherever only the tracer or comparators run: any call records a failure, and the throw
// stops the run.
CorpusRunner::EngineFactory noModel() {
    return []() -> std::shared_ptr<NativeVectorizationEngine> {
        ADD_FAILURE() << "no model engine is made";
        throw std::runtime_error("no model");
    };
}

// Every call returns the same engine, so its call counter spans runs. When `made` is given, it
// counts factory calls.
CorpusRunner::EngineFactory handing(const std::shared_ptr<FakeEngine>& engine, int* made = nullptr) {
    return [engine, made]() -> std::shared_ptr<NativeVectorizationEngine> {
        if (made)
            ++*made;
        return engine;
    };
}

// Event indices start at zero (the second image has index 1, total 2). Diff paths are stored
// relative to the output folder. The checkpoint and the metrics JSON must decode back to equal
// records.
TEST(CorpusRunner, TracerRunWritesEveryFileAndResumesWithoutWork) {
    SmallCorpus corpus(2);
    Events events;
    const CorpusMetricsReport report =
        CorpusRunner::run(corpus.config({"facetor"}), noModel(), events.callback());
    EXPECT_EQ(events.statuses(), (std::vector<std::string>{"completed", "completed"}));
    EXPECT_EQ(events.seen[1].index, 1);
    EXPECT_EQ(events.seen[1].total, 2);
    EXPECT_EQ(report.totalImages, 2);
    EXPECT_EQ(report.precision, "bf16");
    EXPECT_EQ(report.modesEvaluated, std::vector<std::string>{"facetor"});
    for (const char* file :
         {"corpus_metrics.json", "corpus_report.md", "human_eval_sheet.csv", "gallery.html",
          "checkpoints/img_1.json", "svgs/img_1_facetor.svg", "diffs/img_2_facetor_diff4x.png"})
        EXPECT_TRUE(fs::exists(corpus.outDir / file)) << file;
    const CorpusImageResult& first = report.results.front();
    EXPECT_EQ(first.diffHeatmapPath, "diffs/img_1_facetor_diff4x.png");
    const CorpusModeResult& tracer = first.modeResults.at("facetor");
    EXPECT_GT(tracer.ssim, 0.5);
    EXPECT_GT(tracer.rssMB, 1.0);
    EXPECT_GT(tracer.editability.pathCount, 0);
    EXPECT_EQ(json::parse(readFile(corpus.outDir / "checkpoints/img_1.json")).get<CorpusImageResult>(),
              first);
    EXPECT_EQ(json::parse(readFile(corpus.outDir / "corpus_metrics.json")).get<CorpusMetricsReport>(),
              report);

    // The saved write time shows that a resume which finds a valid checkpoint reports "resumed"
    // without rewriting the file.
    const auto checkpointTime = fs::last_write_time(corpus.outDir / "checkpoints/img_1.json");
    Events resumed;
    const CorpusMetricsReport again =
        CorpusRunner::run(corpus.config({"facetor"}, true), noModel(), resumed.callback());
    EXPECT_EQ(resumed.statuses(), (std::vector<std::string>{"resumed", "resumed"}));
    EXPECT_TRUE(resumed.seen[0].resumed);
    EXPECT_EQ(again.results, report.results);
    EXPECT_EQ(fs::last_write_time(corpus.outDir / "checkpoints/img_1.json"), checkpointTime);

    // Removing one output from each image (img_1's SVG and img_2's diff) makes both images run
    // again as "completed", and the missing files are written anew.
    fs::remove(corpus.outDir / "diffs/img_2_facetor_diff4x.png");
    fs::remove(corpus.outDir / "svgs/img_1_facetor.svg");
    Events repaired;
    CorpusRunner::run(corpus.config({"facetor"}, true), noModel(), repaired.callback());
    EXPECT_EQ(repaired.statuses(), (std::vector<std::string>{"completed", "completed"}));
    EXPECT_FALSE(repaired.seen[1].resumed);
    EXPECT_TRUE(fs::exists(corpus.outDir / "svgs/img_1_facetor.svg"));
    EXPECT_TRUE(fs::exists(corpus.outDir / "diffs/img_2_facetor_diff4x.png"));
}

// Six images. Engine call 3 returns NaN SSIM and composite. Call 5, which is img_5, throws. img_6
// is not an image, so it fails before any engine call. The first run therefore makes five calls
// and records four completed images.
TEST(CorpusRunner, AFailingOrUnscorableImageIsRecordedAndTheRunGoesOn) {
    SmallCorpus corpus(6);
    writeFile(corpus.scratch / "corpus" / corpus.manifest.entries[5].filename, "not an image");
    auto engine = std::make_shared<FakeEngine>();
    engine->throwOn = [](int call) { return call == 5; };
    engine->metricsFor = [](int call) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return NativeAccuracyMetrics{call == 3 ? nan : 0.9, 0.8, call == 3 ? nan : 0.85, 0, 0};
    };
    int made = 0;
    Events events;
    const CorpusMetricsReport report =
        CorpusRunner::run(corpus.config({"fast"}), handing(engine, &made), events.callback());
    // One engine serves the whole run, however many images use it.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(events.statuses(), (std::vector<std::string>{"completed", "completed", "completed", "completed",
                                                           "failed", "failed"}));
    ASSERT_EQ(report.results.size(), 6u);
    EXPECT_EQ(report.results[4].error, "fast: engine gave up on request 5");
    EXPECT_TRUE(report.results[4].modeResults.empty());
    EXPECT_NE(report.results[5].error.value_or("").find("img_6.png"), std::string::npos);
    const json third = json::parse(readFile(corpus.outDir / "checkpoints/img_3.json"));
    // The NaN SSIM is stored as JSON null; img_3 still counts toward the aggregate, but its SSIM
    // is left out of the mean.
    EXPECT_TRUE(third["mode_results"]["fast"]["ssim"].is_null());
    EXPECT_EQ(report.overallAggregates.at("fast").count, 4);
    EXPECT_DOUBLE_EQ(report.overallAggregates.at("fast").ssim.mean, 0.9) << "the missing score is left out";
    EXPECT_NE(
        readFile(corpus.outDir / "corpus_report.md").find("| `img_3` | `01_clean_logos` | `fast` | nan |"),
        std::string::npos);

    // Resuming retries only what failed.
    writeFile(corpus.scratch / "corpus" / corpus.manifest.entries[5].filename, "still not an image");
    Events resumed;
    const CorpusMetricsReport again =
        CorpusRunner::run(corpus.config({"fast"}, true), handing(engine), resumed.callback());
    // The resume calls the engine once more, for img_5, bringing the total from 5 to 6; img_6
    // fails again without reaching the engine.
    EXPECT_EQ(engine->calls.load(), 6);
    EXPECT_EQ(resumed.statuses(),
              (std::vector<std::string>{"resumed", "resumed", "resumed", "resumed", "completed", "failed"}));
    EXPECT_FALSE(again.results[4].error);
}

// Comparator folders hold "<id>.svg" files. Each one is scored under its label, after the run's
// own modes, and copied into svgs with the label turned into a file-name part. It takes no wall
// time. An image with no comparator file gets no entry for it and no error. The "facetor"
// comparator label adds no second entry to modesEvaluated.
TEST(CorpusRunner, ComparatorsAreScoredUnderTheirOwnLabel) {
    SmallCorpus corpus(2);
    writeFile(corpus.scratch / "ref/img_1.svg", benchmark_test::kSquareSVG);
    writeFile(corpus.scratch / "other/img_1.svg", "<svg");
    const CorpusMetricsReport report = CorpusRunner::run(
        corpus.config({"facetor"}, false,
                      {{"ref dir/x", corpus.scratch / "ref"}, {"facetor", corpus.scratch / "nowhere"}}),
        noModel(), nullptr);
    EXPECT_EQ(report.modesEvaluated, (std::vector<std::string>{"facetor", "ref dir/x"}));
    const CorpusModeResult& comparator = report.results[0].modeResults.at("ref dir/x");
    EXPECT_EQ(comparator.svgPath, "svgs/img_1_ref_dir_x.svg");
    EXPECT_EQ(comparator.wallSeconds, 0);
    EXPECT_GT(comparator.ssim, 0.5);
    EXPECT_EQ(report.results[1].modeResults.count("ref dir/x"), 0u);
    EXPECT_FALSE(report.results[1].error);

    // An unreadable comparator SVG fails only img_1, with an error starting "other: "; img_2 still
    // completes.
    Events events;
    const CorpusMetricsReport broken =
        CorpusRunner::run(corpus.config({"facetor"}, false, {{"other", corpus.scratch / "other"}}), noModel(),
                          events.callback());
    EXPECT_EQ(events.statuses(), (std::vector<std::string>{"failed", "completed"}));
    EXPECT_NE(broken.results[0].error.value_or("").rfind("other: ", 0), std::string::npos);
}

// Both an empty selection and a manifest id that climbs out of the folder throw before the output
// folder is created.
TEST(CorpusRunner, UnusableInputEndsTheRunBeforeAnythingIsWritten) {
    SmallCorpus corpus(2);
    CorpusRunConfig filtered = corpus.config({"facetor"});
    filtered.bucketFilter = CorpusBucket::gradientsIllustrations;
    try {
        CorpusRunner::run(filtered, noModel(), nullptr);
        ADD_FAILURE() << "ran an empty selection";
    } catch (const CorpusRunner::CorpusSelectionError& error) {
        EXPECT_STREQ(error.what(), "No corpus entries matched selection criteria.");
    }
    EXPECT_FALSE(fs::exists(corpus.outDir));

    corpus.manifest.entries[1].id = "../../escape";
    corpus.save();
    EXPECT_THROW(CorpusRunner::run(corpus.config({"facetor"}), noModel(), nullptr), CorpusManifestError);
    EXPECT_FALSE(fs::exists(corpus.outDir));
}

// Logos are img_1, img_3 and img_5. Since the filter comes before the limit, limit 2 keeps img_1
// and img_3; the other order would leave only img_1.
TEST(CorpusRunner, SelectionLimitsAndFiltersInManifestOrder) {
    SmallCorpus corpus(5);
    CorpusRunConfig config = corpus.config({"facetor"});
    config.bucketFilter = CorpusBucket::cleanLogos;
    config.limit = 2;
    const CorpusMetricsReport report = CorpusRunner::run(config, noModel(), nullptr);
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[1].id, "img_3");
}

// A factory error propagates once a model mode is requested, and a stop requested beforehand
// throws NativeRunCancelled. An unknown mode is recorded as an image error and dropped from
// modesEvaluated, yet the factory is still called once here.
TEST(CorpusRunner, FactoryFailureCancellationAndUnsupportedModes) {
    SmallCorpus corpus(2);
    const CorpusRunner::EngineFactory failing = []() -> std::shared_ptr<NativeVectorizationEngine> {
        throw NativePipelineError::mlEngineUnavailable("The model checkpoint is not downloaded.");
    };
    EXPECT_THROW(CorpusRunner::run(corpus.config({"facetor", "accurate"}), failing, nullptr),
                 NativePipelineError);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(CorpusRunner::run(corpus.config({"facetor"}), noModel(), nullptr, stop.get_token()),
                 NativeRunCancelled);

    auto engine = std::make_shared<FakeEngine>();
    int made = 0;
    const CorpusMetricsReport report =
        CorpusRunner::run(corpus.config({"sketch", "facetor"}), handing(engine, &made), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(report.results[0].error, "Unsupported mode: sketch");
    EXPECT_EQ(report.modesEvaluated, std::vector<std::string>{"facetor"});
}

// A checkpoint path that is a FIFO with no writer, or a link to a device that never ends, must be
// rejected rather than read. The resume then redoes the image and leaves a regular file at that
// path; `symlink_status` ensures a link there would not pass the check.
TEST(CorpusRunner, ACheckpointThatIsNoRegularFileIsPassedOverAtOnce) {
    for (const bool fifo : {true, false}) {
        SmallCorpus corpus(1);
        CorpusRunner::run(corpus.config({"facetor"}), noModel(), nullptr);
        const fs::path checkpoint = corpus.outDir / "checkpoints/img_1.json";
        fs::remove(checkpoint);
        std::optional<qv::testing::UnwrittenFifo> unwritten;
        if (fifo)
            unwritten.emplace(checkpoint);
        else
            qv::testing::linkToEndlessDevice(checkpoint);
        EXPECT_FALSE(CorpusRunner::loadCheckpointIfValid(checkpoint, corpus.outDir, true));
        Events events;
        CorpusRunner::run(corpus.config({"facetor"}, true), noModel(), events.callback());
        EXPECT_EQ(events.statuses(), std::vector<std::string>{"completed"});
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(checkpoint)));
        if (unwritten)
            EXPECT_FALSE(unwritten->releasedAReader());
    }
}

// A checkpoint whose SVG path leads out of the output folder is invalid. The resume redoes the
// image and writes the SVG back under svgs.
TEST(CorpusRunner, CheckpointsWithOutsidePathsAreIgnored) {
    SmallCorpus corpus(1);
    CorpusRunner::run(corpus.config({"facetor"}), noModel(), nullptr);
    const fs::path checkpoint = corpus.outDir / "checkpoints/img_1.json";
    json record = json::parse(readFile(checkpoint));
    writeFile(corpus.scratch / "stolen.svg", benchmark_test::kSquareSVG);
    record["mode_results"]["facetor"]["svg_path"] = "../stolen.svg";
    writeFile(checkpoint, record.dump());
    EXPECT_FALSE(CorpusRunner::loadCheckpointIfValid(checkpoint, corpus.outDir, true));

    Events events;
    const CorpusMetricsReport report =
        CorpusRunner::run(corpus.config({"facetor"}, true), noModel(), events.callback());
    EXPECT_EQ(events.statuses(), std::vector<std::string>{"completed"});
    EXPECT_EQ(report.results[0].modeResults.at("facetor").svgPath, "svgs/img_1_facetor.svg");
}

// The order traced here: the manifest's corpusRoot wins if the entry's file exists under it, then
// a "corpus" folder beside the manifest if the file exists there, and otherwise the manifest's own
// folder. A manifest with no entries also gets the manifest's folder.
TEST(CorpusRunner, CorpusRootFallsBackBesideTheManifest) {
    ScratchFolder scratch;
    CorpusManifest manifest;
    manifest.corpusRoot = (scratch / "moved_away").string();
    CorpusManifestEntry entry;
    entry.filename = "01_clean_logos/a.png";
    manifest.entries.push_back(entry);
    const fs::path manifestURL = scratch / "bench/corpus_manifest.json";
    EXPECT_EQ(CorpusRunner::resolveCorpusRoot(manifest, manifestURL), scratch / "bench");
    writeFile(scratch / "bench/corpus/01_clean_logos/a.png", "x");
    EXPECT_EQ(CorpusRunner::resolveCorpusRoot(manifest, manifestURL), scratch / "bench/corpus");
    writeFile(scratch / "moved_away/01_clean_logos/a.png", "x");
    EXPECT_EQ(CorpusRunner::resolveCorpusRoot(manifest, manifestURL), scratch / "moved_away");
    EXPECT_EQ(CorpusRunner::resolveCorpusRoot(CorpusManifest{}, manifestURL), scratch / "bench");
}

// Spaces, slashes and dots each become '_', so "../.." (five characters) gives "_____". Letters,
// digits, '-', '_' and non-ASCII letters such as 'ä' are kept.
TEST(CorpusRunner, LabelsBecomeSafeFileNames) {
    EXPECT_EQ(CorpusRunner::sanitizeLabel("ref dir/x"), "ref_dir_x");
    EXPECT_EQ(CorpusRunner::sanitizeLabel("Vergleich-ä_1"), "Vergleich-ä_1");
    EXPECT_EQ(CorpusRunner::sanitizeLabel("../.."), "_____");
}

}  // namespace
}  // namespace qv
