/*
 * Runs BatchRunner::run end to end over scratch trees. The engine is either a real tracer from
 * tracerEngine or a shared ScriptedEngine whose calls are counted, and a loopback bridge double
 * stands in for the bridge. Events go to an EventSink, and each BatchRunSummary carries the
 * counts, the manifest, warnings and any manifest failure. The tests cover dry runs, skipping via
 * the digest cache, equal results under concurrency, factory failures, cancel and watch stop
 * tokens, records that cannot be written, non-UTF-8 names, non-regular files, outputs that
 * collide, and falling back from a bridge.
 */
#include "services/batch/batch_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/batch/batch_runner_error.h"
#include "services/batch/tests/batch_test_support.h"
#include "services/batch/tests/loopback_bridge_double.h"
#include "base/encoding/base64.h"
#include "base/encoding/sha256.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/special_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;
using testing::ScriptedEngine;
using testing::writeTestPNG;

// A recursive facetor job with the runner's other defaults; each test changes only the fields it
// needs.
BatchJobOptions jobOver(const std::vector<fs::path>& inputs, const fs::path& out) {
    BatchJobOptions options;
    options.inputs = inputs;
    options.outputDir = out;
    options.recursive = true;
    options.conversion.mode = NativeTraceMode::facetor;
    return options;
}

struct Recorded {
    std::vector<BatchEvent> events;
    // The sink captures this, so the Recorded must outlive the run it is passed to.
    BatchRunner::EventSink sink() {
        return [this](const BatchEvent& event) { events.push_back(event); };
    }
};

// Every factory call returns the same engine, so its calls count covers the whole run.
BatchRunner::EngineFactory sharing(const std::shared_ptr<NativeVectorizationEngine>& engine) {
    return [engine] { return engine; };
}

BatchRunner::EngineFactory tracerEngine() {
    // Builds a new orchestrator on each call, so the files of a run do not share one.
    return [] { return std::make_shared<NativePipelineOrchestrator>(nullptr, "q8"); };
}

TEST(BatchRunnerTest, NothingToConvertFailsBeforeAnythingIsWritten) {
    ScratchFolder scratch;
    scratch.write("in/notes.txt", "x");
    try {
        // notes.txt is not an image, so the run throws before it creates the output folder, as the
        // check below confirms.
        BatchRunner::run(jobOver({scratch / "in"}, scratch / "out"), tracerEngine());
        FAIL() << "no images must throw";
    } catch (const BatchRunnerError& error) {
        EXPECT_STREQ(error.what(), "No supported image files found in provided inputs.");
    }
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

TEST(BatchRunnerTest, ADryRunPlansEveryFileAndWritesNothing) {
    ScratchFolder scratch;
    writeTestPNG(scratch / "cats/b.png");
    writeTestPNG(scratch / "dogs/a.png");
    // The folders are given dogs first, yet events come out sorted by relative path, with
    // cats/b.png first. watch is set to show that a dry run still returns.
    BatchJobOptions options = jobOver({scratch / "dogs", scratch / "cats"}, scratch / "out");
    options.dryRun = true;
    options.watch = true;
    options.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::png};
    Recorded recorded;
    const BatchRunSummary summary = BatchRunner::run(options, tracerEngine(), recorded.sink());
    ASSERT_EQ(recorded.events.size(), 2u);
    EXPECT_EQ(recorded.events[0].file, "cats/b.png");
    EXPECT_EQ(recorded.events[0].event, "dry_run");
    EXPECT_EQ(recorded.events[0].status, "planned");
    // Planned outputs are absolute paths in the order the formats are listed, though none of them
    // is written.
    EXPECT_EQ(recorded.events[0].outputs,
              (std::vector<std::string>{(scratch / "out/cats/b.svg").string(), (scratch / "out/cats/b@2x.png").string()}));
    EXPECT_EQ(summary.manifest.totalFiles, 2);
    // A dry run still hashes each input, so every manifest item gets a 64-character hex digest.
    EXPECT_EQ(summary.manifest.items[1].sha256->size(), 64u);
    // Planned files count as neither processed, skipped nor failed.
    EXPECT_EQ(summary.processedCount + summary.skippedCount + summary.failedCount, 0);
    // The summary names the default manifest path in the output folder even though nothing is
    // written there.
    EXPECT_EQ(summary.manifestURL, scratch / "out/quorvel_manifest.json");
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

TEST(BatchRunnerTest, ConvertsWritesTheRecordsAndSkipsWhatIsUnchanged) {
    ScratchFolder scratch;
    writeTestPNG(scratch / "in/a.png", 20, 12, 1);
    writeTestPNG(scratch / "in/sub/b.png", 16, 16, 2);
    scratch.write("in/broken.png", "not a png");
    BatchJobOptions options = jobOver({scratch / "in"}, scratch / "out");
    options.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::png};
    // The manifest goes to reportURL, with its missing parent folders created, and not to out/.
    options.reportURL = scratch / "reports/deep/run.json";

    const BatchRunSummary first = BatchRunner::run(options, tracerEngine());
    EXPECT_EQ(first.processedCount, 2);
    EXPECT_EQ(first.failedCount, 1);
    EXPECT_TRUE(fs::exists(scratch / "out/sub/b.svg"));
    EXPECT_TRUE(fs::exists(scratch / "out/a@2x.png"));
    EXPECT_FALSE(fs::exists(scratch / "out/quorvel_manifest.json"));
    const Json manifest = Json::parse(testing::readFile(scratch / "reports/deep/run.json"));
    EXPECT_EQ(manifest["items"][0]["relative_path"], "a.png");
    // Items are sorted by relative path and include the failed file, which has no metrics.
    EXPECT_EQ(manifest["items"][1]["relative_path"], "broken.png");
    EXPECT_FALSE(manifest["items"][1].contains("ssim"));
    const Json cache = Json::parse(testing::readFile(scratch / "out/.quorvel-cache.json"));
    // The digest cache in the output folder is keyed by relative path and holds only successful
    // conversions.
    EXPECT_EQ(cache.size(), 2u) << "failed files get no cache record";
    EXPECT_EQ(cache["sub/b.png"]["modeUsed"], "facetor");

    // On the second run, a.png is unchanged with its outputs present, so it is skipped: elapsed
    // time is 0 and its metrics come from the cache. broken.png fails again, and sub/b.png is
    // converted because one of its outputs is missing.
    options.skipExisting = true;
    fs::remove(scratch / "out/sub/b.svg");
    Recorded again;
    const BatchRunSummary second = BatchRunner::run(options, tracerEngine(), again.sink());
    ASSERT_EQ(again.events.size(), 3u);
    EXPECT_EQ(again.events[0].status, "skipped");
    EXPECT_EQ(again.events[0].elapsedSeconds, 0.0);
    EXPECT_EQ(again.events[0].ssim, cache["a.png"]["ssim"].get<double>());
    EXPECT_EQ(again.events[1].status, "failed");
    EXPECT_EQ(again.events[2].status, "processed") << "its first output was deleted";
    EXPECT_EQ(second.skippedCount, 1);
}

// What differs between two runs over the same files: times, and the output folder in paths.
Json comparable(Json value, const std::string& folder) {
    if (value.is_object()) {
        for (const char* key : {"elapsed_s", "generated_at", "updatedAt"})
            if (value.contains(key))
                value[key] = "-";
        Json out = Json::object();
        for (auto& [key, member] : value.items())
            out[key] = comparable(member, folder);
        return out;
    }
    if (value.is_array()) {
        for (auto& element : value)
            element = comparable(element, folder);
        return value;
    }
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // rfind with position 0 only tests for a prefix; a folder name elsewhere in the string is
        // left alone.
        if (text.rfind(folder, 0) == 0)
            text = "OUT" + text.substr(folder.size());
        return text;
    }
    return value;
}

TEST(BatchRunnerTest, ConvertingSideBySideWritesWhatOneAtATimeWrites) {
    ScratchFolder scratch;
    for (int i = 0; i < 7; ++i)
        writeTestPNG(scratch / ("in/d" + std::to_string(i % 3) + "/img" + std::to_string(i) + ".png"), 18 + i, 14, i);
    scratch.write("in/d1/corrupt.png", "garbage");
    std::vector<Json> events[2];
    std::string manifests[2], caches[2];
    for (int run = 0; run < 2; ++run) {
        const fs::path out = scratch / ("out" + std::to_string(run));
        BatchJobOptions options = jobOver({scratch / "in"}, out);
        options.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::png, BatchOutputFormat::eps};
        // The first run converts one file at a time and the second four at a time; events,
        // manifest, cache and every output must still come out the same.
        options.concurrentFiles = run == 0 ? 1 : 4;
        Recorded recorded;
        BatchRunner::run(options, tracerEngine(), recorded.sink());
        for (const BatchEvent& event : recorded.events)
            events[run].push_back(comparable(Json(event), out.string()));
        manifests[run] = comparable(Json::parse(testing::readFile(out / "quorvel_manifest.json")), out.string()).dump();
        caches[run] = comparable(Json::parse(testing::readFile(out / ".quorvel-cache.json")), out.string()).dump();
    }
    EXPECT_EQ(events[0].size(), 8u);
    EXPECT_EQ(events[0], events[1]);
    EXPECT_EQ(manifests[0], manifests[1]);
    EXPECT_EQ(caches[0], caches[1]);
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "out0")) {
        // Dot files such as the cache and the manifest are skipped here because they hold the
        // output-folder paths, which differ between runs; they were already compared above through
        // comparable.
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.' ||
            entry.path().filename() == "quorvel_manifest.json")
            continue;
        const fs::path twin = scratch / "out1" / fs::relative(entry.path(), scratch / "out0");
        EXPECT_EQ(testing::readFile(entry.path()), testing::readFile(twin)) << twin;
    }
}

TEST(BatchRunnerTest, AFailingFactoryFailsOnlyTheFileThatAskedForIt) {
    ScratchFolder scratch;
    writeTestPNG(scratch / "in/a.png");
    writeTestPNG(scratch / "in/b.png", 24, 16, 3);
    int calls = 0;
    const auto engine = std::make_shared<ScriptedEngine>();
    BatchJobOptions options = jobOver({scratch / "in"}, scratch / "out");
    options.conversion.mode = NativeTraceMode::accurate;
    Recorded recorded;
    // The factory is asked once per file. The first call throws, which fails only a.png with the
    // exception's message, while b.png gets the scripted engine.
    BatchRunner::run(options,
                     [&]() -> std::shared_ptr<NativeVectorizationEngine> {
                         if (++calls == 1)
                             throw std::runtime_error("No checkpoint here.");
                         return engine;
                     },
                     recorded.sink());
    ASSERT_EQ(recorded.events.size(), 2u);
    EXPECT_EQ(recorded.events[0].status, "failed");
    EXPECT_EQ(recorded.events[0].error, "No checkpoint here.");
    // A file that fails has no metrics.
    EXPECT_FALSE(recorded.events[0].ssim);
    EXPECT_EQ(recorded.events[1].status, "processed");
    // modeUsed reports the requested mode, accurate, not facetor from jobOver.
    EXPECT_EQ(recorded.events[1].modeUsed, "accurate");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(engine->calls, 1);
}

TEST(BatchRunnerTest, ACancelledRunStillWritesItsManifest) {
    ScratchFolder scratch;
    for (const char* name : {"a", "b", "c"})
        writeTestPNG(scratch / "in" / (std::string(name) + ".png"));
    // The cancel token is the first member of the token pair; the second, the watch stop token, is
    // left empty here.
    std::stop_source cancel;
    Recorded recorded;
    BatchJobOptions options = jobOver({scratch / "in"}, scratch / "out");
    // With one file at a time, no second file is under way when the first event asks to stop.
    options.concurrentFiles = 1;
    const BatchRunSummary summary = BatchRunner::run(
        options, sharing(std::make_shared<ScriptedEngine>()),
        [&](const BatchEvent& event) {
            recorded.events.push_back(event);
            cancel.request_stop();
        },
        {cancel.get_token(), {}});
    // Only the finished file is recorded, and the manifest written after cancelling counts just
    // that one.
    EXPECT_EQ(recorded.events.size(), 1u);
    EXPECT_EQ(summary.manifest.totalFiles, 1);
    EXPECT_EQ(Json::parse(testing::readFile(scratch / "out/quorvel_manifest.json"))["total_files"], 1);
}

TEST(BatchRunnerTest, FilesThatCannotBeKeptAreReportedOnceAndTheRunGoesOn) {
    ScratchFolder scratch;
    writeTestPNG(scratch / "in/a.png");
    writeTestPNG(scratch / "in/b.png", 24, 16, 4);
    // Folders sit where the manifest and the cache would be written, so both writes fail while the
    // conversions go on.
    fs::create_directories(scratch / "out/quorvel_manifest.json/occupied");
    fs::create_directories(scratch / "out/.quorvel-cache.json/occupied");
    const BatchRunSummary summary =
        BatchRunner::run(jobOver({scratch / "in"}, scratch / "out"), sharing(std::make_shared<ScriptedEngine>()));
    EXPECT_EQ(summary.processedCount, 2);
    // The blocking folder is left in place, not removed.
    EXPECT_TRUE(fs::is_directory(scratch / "out/quorvel_manifest.json"));
    // A cache that cannot be written gives a warning; a manifest that cannot be written is
    // reported separately in manifestFailure, and the manifest stays in the summary.
    ASSERT_EQ(summary.warnings.size(), 1u);
    EXPECT_THAT(summary.warnings[0], ::testing::HasSubstr("Could not write the digest cache"));
    ASSERT_TRUE(summary.manifestFailure);
    EXPECT_THAT(*summary.manifestFailure,
                ::testing::StartsWith("Could not write the manifest " + (scratch / "out/quorvel_manifest.json").string()));
    EXPECT_EQ(summary.manifest.processed, 2);
}

TEST(BatchRunnerTest, NamesThatAreNotUTF8AreConvertedAndRecordedWithReplacementCharacters) {
    ScratchFolder scratch;
    writeTestPNG(scratch / "in/a.png");
    // The invalid byte is kept on disk, and the output is written under the same raw name.
    writeTestPNG(scratch / "in/bad\xff.png", 24, 16, 4);
    Recorded recorded;
    const BatchRunSummary summary = BatchRunner::run(jobOver({scratch / "in"}, scratch / "out"),
                                                     sharing(std::make_shared<ScriptedEngine>()), recorded.sink());
    EXPECT_EQ(summary.processedCount, 2);
    EXPECT_TRUE(summary.warnings.empty());
    EXPECT_FALSE(summary.manifestFailure);
    EXPECT_TRUE(fs::exists(scratch / "out/bad\xff.svg"));
    // The manifest, the cache key and the event line record the name in the lossy UTF-8 form from
    // the test name instead of failing to encode it.
    const std::string lossy = "bad\xEF\xBF\xBD.png";
    const Json manifest = Json::parse(testing::readFile(scratch / "out/quorvel_manifest.json"));
    ASSERT_EQ(manifest["items"].size(), 2u);
    // "bad…" sorts after "a.png", so it is the second item.
    EXPECT_EQ(manifest["items"][1]["relative_path"], lossy);
    const Json cache = Json::parse(testing::readFile(scratch / "out/.quorvel-cache.json"));
    EXPECT_TRUE(cache.contains("a.png"));
    EXPECT_TRUE(cache.contains(lossy));
    ASSERT_EQ(recorded.events.size(), 2u);
    EXPECT_EQ(Json::parse(encodeBatchEventLine(recorded.events[1]))["file"], lossy);
}

TEST(BatchRunnerTest, ACacheThatIsNoRegularFileIsAnEmptyOneAndIsReplaced) {
    // This runs twice: once with a FIFO at the cache path, and once with a link to a device that
    // never ends.
    for (const bool fifo : {true, false}) {
        ScratchFolder scratch;
        writeTestPNG(scratch / "in/a.png");
        fs::create_directories(scratch / "out");
        const fs::path cache = scratch / "out/.quorvel-cache.json";
        std::optional<testing::UnwrittenFifo> unwritten;
        if (fifo)
            unwritten.emplace(cache);
        else
            testing::linkToEndlessDevice(cache);
        BatchJobOptions options = jobOver({scratch / "in"}, scratch / "out");
        options.skipExisting = true;
        const BatchRunSummary summary = BatchRunner::run(options, sharing(std::make_shared<ScriptedEngine>()));
        EXPECT_EQ(summary.processedCount, 1);
        // symlink_status checks the path itself, so the link was replaced by a regular file, not
        // written through.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache)));
        EXPECT_TRUE(Json::parse(testing::readFile(cache)).contains("a.png"));
        if (unwritten)
            EXPECT_FALSE(unwritten->releasedAReader());
    }
}

// No file of a run is written over an input, over the run's own records or over another file's
// output: the file that would do so fails with the reason, and a manifest that would is refused
// before anything is written.
TEST(BatchRunnerTest, OutputsNeverReplaceAnInputOrEachOther) {
    ScratchFolder scratch;
    const fs::path x = writeTestPNG(scratch / "in/x.png", 24, 16, 1);
    const fs::path x2 = writeTestPNG(scratch / "in/x@2x.png", 24, 16, 2);
    const std::string originalX2 = testing::readFile(x2);
    BatchJobOptions options = jobOver({x, x2}, scratch / "in");
    options.conversion.formats = {BatchOutputFormat::png};
    const BatchRunSummary summary = BatchRunner::run(options, sharing(std::make_shared<ScriptedEngine>()));
    EXPECT_EQ(summary.failedCount, 1);
    EXPECT_EQ(summary.processedCount, 1);
    ASSERT_EQ(summary.manifest.items.size(), 2u);
    EXPECT_EQ(summary.manifest.items[0].relativePath, "x.png");
    EXPECT_EQ(summary.manifest.items[0].error, "Output " + (scratch / "in/x@2x.png").string() +
                                                   " would overwrite the input " + x2.string() + ".");
    EXPECT_EQ(testing::readFile(x2), originalX2);
    EXPECT_TRUE(fs::exists(scratch / "in/x@2x@2x.png"));

    // "a-cut.png" files its SVG as a-cut.svg, which is "a.png"'s cut SVG as well.
    const fs::path a = writeTestPNG(scratch / "pair/a.png");
    const fs::path aCut = writeTestPNG(scratch / "pair/a-cut.png", 24, 16, 3);
    // Items sort with a-cut.png first because '-' comes before '.', and here a-cut.png is
    // converted while a.png fails.
    BatchJobOptions pair = jobOver({a, aCut}, scratch / "pair-out");
    pair.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::cutSvg};
    const BatchRunSummary shared = BatchRunner::run(pair, sharing(std::make_shared<ScriptedEngine>()));
    ASSERT_EQ(shared.manifest.items.size(), 2u);
    EXPECT_EQ(shared.manifest.items[0].status, "processed");
    EXPECT_EQ(shared.manifest.items[1].error,
              "Output " + (scratch / "pair-out/a-cut.svg").string() + " is also an output of a-cut.png.");

    const std::string originalX = testing::readFile(x);
    BatchJobOptions reportOverInput = jobOver({x}, scratch / "out");
    // The manifest path is the input itself, so the run throws before converting and creates no
    // output folder.
    reportOverInput.reportURL = x;
    try {
        BatchRunner::run(reportOverInput, sharing(std::make_shared<ScriptedEngine>()));
        ADD_FAILURE() << "a manifest over an input must be refused";
    } catch (const BatchRunnerError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The manifest " + x.string() + " would overwrite the input " + x.string() + ".");
    }
    EXPECT_EQ(testing::readFile(x), originalX);
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

// A FIFO named as an input would block its digest for ever; it is left out with a warning.
TEST(BatchRunnerTest, AnInputThatIsNotARegularFileIsSkippedWithAWarning) {
    ScratchFolder scratch;
    const fs::path image = writeTestPNG(scratch / "in/a.png");
    const fs::path fifo = scratch / "in/pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Hashing a FIFO fails at once with system_error instead of waiting for a writer.
    EXPECT_THROW(Sha256::fileHex(fifo), std::system_error) << "a digest never waits for a writer";
    const BatchRunSummary summary =
        BatchRunner::run(jobOver({fifo, image, scratch / "in"}, scratch / "out"), sharing(std::make_shared<ScriptedEngine>()));
    EXPECT_EQ(summary.processedCount, 1);
    EXPECT_EQ(summary.manifest.totalFiles, 1);
    EXPECT_EQ(summary.warnings, std::vector<std::string>{"Skipped " + fifo.string() + ": not a regular file."});
}

// A bridge double that converts the first `answering` items (with the artifacts the test gives)
// and then fails every request.
struct BridgeScript {
    // The number of item requests that still get an answer; each request lowers it by one.
    int answering = 0;
    // Sent unchanged as the answer's artifacts member.
    Json artifacts = Json::object();
};

testing::LoopbackBridgeDouble::Handler bridgeFollowing(BridgeScript& script) {
    return [&script](const testing::ReceivedRequest& request) -> testing::DoubleReply {
        // The health probe reports bf16 precision, which decides which jobs the bridge serves in
        // the precision test.
        if (request.target == "/health")
            return {200, R"({"status":"ok","precision":"bf16"})"};
        // Post-decrement: with answering at 2, the first two item requests are answered and the
        // third gets a 500.
        if (script.answering-- <= 0)
            return {500, R"({"detail":"gone"})"};
        const Json answer{{"svg_text", testing::kScriptedSVG}, {"winner_name", "bridge"}, {"mode_used", "facetor"},
                          {"fallback_used", false}, {"orig_width", 24}, {"orig_height", 16}, {"elapsed_s", 0.5},
                          {"metrics", {{"ssim", 0.5}, {"edge_iou", 0.5}, {"composite", 0.5}, {"byte_size", 1}, {"element_count", 1}}},
                          {"artifacts", script.artifacts}};
        return {200, answer.dump()};
    };
}

TEST(BatchRunnerTest, ABridgeServesUntilItFailsAndTheRestIsConvertedHere) {
    ScratchFolder scratch;
    for (const char* name : {"a", "b", "c", "d"})
        writeTestPNG(scratch / "in" / (std::string(name) + ".png"));
    // The bridge answers a and b. Its SVG artifact is valid, its PNG is not valid base64, its EPS
    // has an unknown encoding and it sends no DXF.
    BridgeScript script{2, {{"svg", {{"filename", "x.svg"}, {"encoding", "utf8"}, {"content", "<svg>bridge</svg>"}}},
                            {"png", {{"filename", "x.png"}, {"encoding", "base64"}, {"content", "not base64!"}}},
                            {"eps", {{"filename", "x.eps"}, {"encoding", "gzip"}, {"content", "zz"}}}}};
    testing::LoopbackBridgeDouble bridge(bridgeFollowing(script));
    BridgeDiscovery::writeBridgeFile(scratch / "bridge.json",
                                     {"127.0.0.1", bridge.port(), "", "tok", ::getpid(), "1.0.0"});
    BatchJobOptions options = jobOver({scratch / "in"}, scratch / "out");
    options.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::png, BatchOutputFormat::eps, BatchOutputFormat::dxf};
    options.useDaemon = true;
    options.bridgeFileURL = scratch / "bridge.json";
    const auto engine = std::make_shared<ScriptedEngine>();
    Recorded recorded;
    const BatchRunSummary summary = BatchRunner::run(options, sharing(engine), recorded.sink());

    ASSERT_EQ(recorded.events.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recorded.events[i].status, "processed") << i;
        // Only the first two files go through the bridge, yet every file ends up with all four
        // outputs.
        EXPECT_EQ(recorded.events[i].viaDaemon, i < 2) << i;
        EXPECT_EQ(recorded.events[i].outputs.size(), 4u) << i;
    }
    EXPECT_EQ(testing::readFile(scratch / "out/a.svg"), "<svg>bridge</svg>");
    EXPECT_EQ(testing::readFile(scratch / "out/a@2x.png").substr(1, 3), "PNG") << "undecodable: rendered here";
    EXPECT_EQ(testing::readFile(scratch / "out/b.eps").substr(0, 4), "%!PS") << "unknown encoding: rendered here";
    EXPECT_TRUE(fs::exists(scratch / "out/b.dxf")) << "missing: rendered here";
    EXPECT_TRUE(summary.viaDaemon);
    // c and d are converted here, since the bridge is not asked again after it fails on c.
    EXPECT_EQ(engine->calls, 2);
    // Probe, two answered items, the failing one; then no more requests.
    EXPECT_EQ(bridge.requests().size(), 4u);
}

TEST(BatchRunnerTest, ABridgeOfAnotherPrecisionServesOnlyFacetorJobs) {
    ScratchFolder scratch;
    writeTestPNG(scratch / "in/a.png");
    BridgeScript script{5, {{"svg", {{"filename", "a.svg"}, {"encoding", "utf8"}, {"content", "<svg/>"}}}}};
    testing::LoopbackBridgeDouble bridge(bridgeFollowing(script));
    BridgeDiscovery::writeBridgeFile(scratch / "bridge.json", {"127.0.0.1", bridge.port(), "", "", ::getpid(), "1.0.0"});
    // The probe reports bf16. An accurate job is served only when its precision matches, and the
    // match ignores case ("BF16"). A facetor job is served whatever its precision.
    for (const auto& [mode, precision, expected] :
         std::vector<std::tuple<NativeTraceMode, std::string, bool>>{{NativeTraceMode::accurate, "q8", false},
                                                                     {NativeTraceMode::accurate, "BF16", true},
                                                                     {NativeTraceMode::facetor, "q8", true}}) {
        BatchJobOptions options = jobOver({scratch / "in"}, scratch / "out");
        options.conversion.mode = mode;
        options.conversion.precision = precision;
        options.useDaemon = true;
        options.bridgeFileURL = scratch / "bridge.json";
        const auto summary = BatchRunner::run(options, sharing(std::make_shared<ScriptedEngine>()));
        EXPECT_EQ(summary.viaDaemon, expected) << precision;
    }
}

TEST(BatchRunnerTest, WatchingConvertsArrivalsOnceAndStopsOnTheSignal) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "inbox");
    writeTestPNG(scratch / "ready.png");
    BatchJobOptions options = jobOver({scratch / "inbox"}, scratch / "out");
    options.watch = true;
    // Files must stay unchanged for 20 ms before conversion, and polling has no pause, so only the
    // stability rule holds files back.
    options.stabilityDelayMs = 20;
    options.watchPollIntervalMs = 0;
    std::stop_source stop;
    std::mutex lock;
    std::vector<BatchEvent> events;
    const auto eventCount = [&] {
        std::lock_guard guard(lock);
        return events.size();
    };
    // Drives the inbox from another thread while run blocks in watch mode. waitFor gives up after
    // about five seconds, and then the count checks below fail.
    std::jthread user([&] {
        const auto waitFor = [&](std::size_t count) {
            for (int i = 0; i < 500 && eventCount() < count; ++i)
                std::this_thread::sleep_for(10ms);
        };
        fs::copy_file(scratch / "ready.png", scratch / "inbox/a.png");
        waitFor(1);
        // Touched without a change, then written in two pieces by one writer.
        fs::last_write_time(scratch / "inbox/a.png", fs::file_time_type::clock::now());
        const std::string whole = testing::readFile(scratch / "ready.png");
        {
            std::ofstream piecewise(scratch / "inbox/b.png", std::ios::binary);
            piecewise << whole.substr(0, whole.size() / 2) << std::flush;
            // The 400 ms pause is far longer than the stability delay, yet the half-written b.png
            // must not produce an event; the only event for b is the processed one.
            std::this_thread::sleep_for(400ms);
            piecewise << whole.substr(whole.size() / 2) << std::flush;
        }
        waitFor(2);
        // Leaves time for any extra event to show up before stopping.
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    const auto engine = std::make_shared<ScriptedEngine>();
    const BatchRunSummary summary = BatchRunner::run(
        options, sharing(engine),
        [&](const BatchEvent& event) {
            std::lock_guard guard(lock);
            events.push_back(event);
        },
        {{}, stop.get_token()});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].file, "a.png");
    EXPECT_EQ(events[1].file, "b.png");
    EXPECT_EQ(events[1].status, "processed");
    // Two engine calls mean exactly two conversions: neither the touch nor the half-written file
    // was converted.
    EXPECT_EQ(engine->calls, 2);
    EXPECT_EQ(summary.processedCount, 2);
}

}  // namespace
}  // namespace qv
