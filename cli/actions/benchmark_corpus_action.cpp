// The corpus benchmark commands: build the stratified corpus, and evaluate modes on it.
#include <filesystem>
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/option_parsing.h"
#include "services/benchmark/corpus_builder.h"
#include "services/benchmark/corpus_runner.h"
#include "services/benchmark/number_text.h"
#include "engine/root/engine.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {
namespace {

namespace fs = std::filesystem;

// A relative path, resolved against the working directory, so this default is found only when the
// command runs from the folder holding benchmarks.
constexpr const char* kDefaultManifest = "benchmarks/corpus_manifest.json";

// Rejections of these values are rejections of the command line (exit code 64), as the parser's
// own are.
[[noreturn]] void rejectCommandLine(const std::string& message) {
    throw CLI::ValidationError(message);
}

// Splits on commas, trims and lower-cases each piece and drops empty ones: " Fast,,FACETOR " gives
// ["fast", "facetor"]. Duplicates are kept, and an empty or all-comma list is rejected.
std::vector<std::string> parseModes(const std::string& raw) {
    std::vector<std::string> modes;
    std::size_t start = 0;
    // The bound is <= so the piece after the last comma is read; with no comma left, find's npos
    // is clamped to the size, and start then passes the size and ends the loop. An empty string
    // makes one pass with an empty piece.
    while (start <= raw.size()) {
        const std::size_t comma = std::min(raw.find(',', start), raw.size());
        std::string piece = strings::toLower(strings::trimAsciiSpace(raw.substr(start, comma - start)));
        if (!piece.empty())
            modes.push_back(std::move(piece));
        start = comma + 1;
    }
    if (modes.empty())
        rejectCommandLine("Provide at least one mode via --modes (e.g. accurate,fast,facetor).");
    for (const std::string& mode : modes) {
        // The first mode nativeTraceModeFromRaw does not know rejects the whole list.
        if (!nativeTraceModeFromRaw(mode))
            rejectCommandLine("Unsupported mode '" + mode + "'. Expected: auto, accurate, fast, or facetor.");
    }
    return modes;
}

// A missing or blank value gives no bucket; an unknown one is rejected with every bucket's raw
// value listed, comma-separated, in allCases order.
std::optional<CorpusBucket> parseBucket(const std::optional<std::string>& raw) {
    if (!raw)
        return std::nullopt;
    const std::string text(strings::trimAsciiSpace(*raw));
    if (text.empty())
        return std::nullopt;
    if (const auto bucket = CorpusBuckets::fromRaw(text))
        return bucket;
    std::string ids;
    for (const CorpusBucket bucket : CorpusBuckets::allCases())
        ids += (ids.empty() ? "" : ", ") + std::string(CorpusBuckets::rawValue(bucket));
    rejectCommandLine("Unknown bucket '" + text + "'. Expected one of: " + ids);
}

// Each value is split at its first '=', so the path may hold more of them; both sides are trimmed,
// so "logos = /tmp/x" maps "logos" to "/tmp/x". A value without '=' or with an empty side is
// rejected, and a repeated label keeps its last path.
std::map<std::string, fs::path> parseExternalDirs(const std::vector<std::string>& values) {
    std::map<std::string, fs::path> folders;
    for (const std::string& value : values) {
        const std::size_t equals = value.find('=');
        const std::string label = equals == std::string::npos ? "" : std::string(strings::trimAsciiSpace(value.substr(0, equals)));
        const std::string path = equals == std::string::npos ? "" : std::string(strings::trimAsciiSpace(value.substr(equals + 1)));
        if (label.empty() || path.empty())
            rejectCommandLine("Invalid --external-dir '" + value + "'. Expected <label>=<path>.");
        folders[label] = fs::path(path);
    }
    return folders;
}

// The model modes convert through the pipeline around the model actor, warmed before the first
// image so that no image's time carries the load; without a checkpoint the run ends with the
// actor's message.
std::shared_ptr<NativeVectorizationEngine> makeModelEngine(const std::string& precision) {
    const auto engine = std::make_shared<Engine>(*model::precisionFromRawValue(precision));
    engine->warmModel();
    // The pipeline keeps the engine root that owns it alive.
    return std::shared_ptr<NativeVectorizationEngine>(engine, engine->orchestrator().get());
}

// The event's index counts from zero and is shown from one, as in "[1/20] id (bucket) — status";
// std::endl flushes every line.
void printProgress(const CorpusProgressEvent& event) {
    std::cout << "[" << event.index + 1 << "/" << event.total << "] " << event.imageID << " ("
              << CorpusBuckets::rawValue(event.bucket) << ") \u2014 " << event.status << std::endl;
}

// Pads with spaces up to the width and never truncates, so a longer mode name pushes its row's
// columns right.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// One row per evaluated mode, in the order the report lists them; a mode with no overall aggregate
// is left out.
void printSummary(const CorpusMetricsReport& report, const std::string& outDirText) {
    using NumberText::fixed;
    std::cout << "Stratified corpus complete: " << report.totalImages << " images -> " << outDirText << "\n";
    for (const std::string& mode : report.modesEvaluated) {
        const auto found = report.overallAggregates.find(mode);
        if (found == report.overallAggregates.end())
            continue;
        const CorpusModeAggregate& a = found->second;
        std::cout << "  " << padded(a.mode, 10) << " | SSIM " << fixed(a.ssim.mean, 4) << " | EdgeIoU "
                  << fixed(a.edgeIoU.mean, 4) << " | Editability " << fixed(a.editabilityScore.mean, 4)
                  << " | Anchors " << fixed(a.meanAnchorNodes, 1) << " | PeakRSS " << fixed(a.peakRssMB, 1)
                  << " MB\n";
    }
}

// Every option is parsed before the run starts, so a bad mode, bucket, folder or precision is
// rejected before any image is touched. The engine factory is only handed over; CorpusRunner
// decides whether and when to call it.
void runCorpusEvaluation(const BenchmarkRunCommand& command, const std::string& manifestPath) {
    const std::vector<std::string> modes = parseModes(command.modes);
    const std::optional<CorpusBucket> bucket = parseBucket(command.bucket);
    std::map<std::string, fs::path> externalDirs = parseExternalDirs(command.externalDir);
    const std::string precision = parsePrecision(command.precision);
    const CorpusRunConfig config(manifestPath, command.outDir, modes, command.resume, command.limit, bucket,
                                 std::move(externalDirs), precision);
    const CorpusMetricsReport report =
        CorpusRunner::run(config, [&] { return makeModelEngine(precision); }, printProgress);
    printSummary(report, command.outDir);
}

}  // namespace

// An explicit manifest wins, then a fixtures folder, then the default manifest if it exists here.
// The error_code overload of exists makes a filesystem error count as absent instead of throwing.
void runBenchmarkRun(const BenchmarkRunCommand& command) {
    if (command.manifest) {
        runCorpusEvaluation(command, *command.manifest);
    } else if (command.fixturesDir) {
        runBenchmark(*command.fixturesDir, command.metrics, command.precision);
    } else if (std::error_code error; fs::exists(kDefaultManifest, error)) {
        runCorpusEvaluation(command, kDefaultManifest);
    } else {
        rejectCommandLine(
            "Specify '--manifest <path>' (or run from repo root with benchmarks/corpus_manifest.json), "
            "subcommand "
            "'build-corpus', or '--fixtures-dir <path>'.");
    }
}

// The fixtures come from the option, else from benchmarks/fixtures when it exists in the working
// directory, else there are none.
void runBenchmarkBuildCorpus(const BenchmarkBuildCorpusCommand& command) {
    std::optional<fs::path> fixtures;
    std::error_code error;
    if (command.fixturesDir)
        fixtures = fs::path(*command.fixturesDir);
    else if (fs::exists("benchmarks/fixtures", error))
        fixtures = fs::path("benchmarks/fixtures");
    // The manifest records the corpus folder as an absolute path, so a run finds it from anywhere.
    const CorpusManifest manifest = CorpusBuilder::buildCorpus(fs::absolute(command.corpusDir),
                                                               command.manifest, fixtures, command.perBucket);
    std::cout << "Built stratified corpus: " << manifest.totalCount << " images -> " << command.manifest
              << "\n";
    // Every bucket is listed in allCases order, with 0 for any bucket the manifest holds no count
    // for.
    for (const CorpusBucket bucket : CorpusBuckets::allCases()) {
        const auto found = manifest.bucketCounts.find(std::string(CorpusBuckets::rawValue(bucket)));
        std::cout << "  " << CorpusBuckets::rawValue(bucket) << ": "
                  << (found == manifest.bucketCounts.end() ? 0 : found->second) << "\n";
    }
}

}  // namespace qv::CLIActions
