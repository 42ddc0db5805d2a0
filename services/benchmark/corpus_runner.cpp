/*
 * Drives a benchmark run over a corpus manifest. `run` selects the entries and sets up a RunState
 * holding the output folders, the tracer, a lazily made model engine and the primary mode. For
 * each entry, `planImage` reads the checkpoint to find what is still missing, and `workImage`
 * fills it in. It converts the pending modes first, then scores the comparator SVGs, then draws
 * the heat map. After each image that had work, its record is written to checkpoints/<id>.json
 * before the next image starts, so stopping between images loses nothing finished. Only modes with
 * a result on some image go into the report, which is then written as four files.
 */
#include "services/benchmark/corpus_runner.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "services/benchmark/corpus_paths.h"
#include "services/benchmark/corpus_report.h"
#include "services/benchmark/number_text.h"
#include "base/files/atomic_file.h"
#include "base/files/text_file.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "engine/pipeline/scoring.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::CorpusRunner {
namespace {

namespace fs = std::filesystem;

// What every request of the run asks of an engine.
constexpr int64_t kMaxTokens = 12000;
// Scores of comparators and the heat map's render use the pipeline's own evaluation settings.
constexpr int64_t kEvalSize = 512;
constexpr double kAlphaWeight = 0.1;
// Scales the per-pixel difference drawn into the heat map. The file name in makeHeatmap spells
// "diff4x" by hand, so a new value here leaves that name out of step.
constexpr double kHeatmapAmplification = 4.0;
// Heat maps are for looking at, not measuring; a small PNG keeps the gallery light.
constexpr int64_t kHeatmapMaxSide = 384;

using CorpusPaths::existsQuietly;

// Copies the PNG bytes into a std::string byte for byte, so the image goes through the same
// writeFileAtomically call as the text files.
std::string bytesText(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Everything a run holds for its whole length.
struct RunState {
    // config and engineFactory are references, so a RunState must not outlive the arguments of
    // `run`; it lives on `run`'s stack.
    const CorpusRunConfig& config;
    const EngineFactory& engineFactory;
    fs::path corpusRoot;
    fs::path checkpoints, svgs, diffs;
    // Made once in `run` after the folders exist; it serves only the "facetor" mode.
    std::shared_ptr<NativeVectorizationEngine> tracer;
    // Null until ensureModelEngine first needs it, then kept for every later image.
    std::shared_ptr<NativeVectorizationEngine> modelEngine;
    std::vector<std::string> comparatorLabels;
    // Chosen from config.modes alone, so a comparator label is never primary; it stays the same
    // for the whole run.
    std::optional<std::string> primaryMode;
    std::stop_token stop;
};

// The work one image still needs.
struct ImageWork {
    // Refers into `run`'s selected vector, which outlives every ImageWork.
    const CorpusManifestEntry& entry;
    // Starts as the checkpoint or a fresh record and collects the new results. It is then saved as
    // the checkpoint and becomes the report's entry.
    CorpusImageResult record;
    std::vector<std::string> pendingModes;
    std::vector<std::pair<std::string, fs::path>> pendingComparators;
    bool needsHeatmap = false;
    bool failed = false;

    // True when the checkpoint already covers every mode, every comparator whose SVG was found,
    // and a heat map on disk. Such an image is reported as resumed without its source ever being
    // decoded.
    bool nothingToDo() const { return pendingModes.empty() && pendingComparators.empty() && !needsHeatmap; }
    void fail(const std::string& message) {
        record.error = message;
        failed = true;
    }
};

// Filters by bucket first, then keeps the first `limit` survivors in manifest order; an absent
// limit or one below 1 means no limit. E.g. 50 entries with 12 in the bucket and limit 5 give the
// first 5 of those 12.
std::vector<CorpusManifestEntry> selectEntries(const CorpusManifest& manifest,
                                               const CorpusRunConfig& config) {
    std::vector<CorpusManifestEntry> selected;
    for (const CorpusManifestEntry& entry : manifest.entries) {
        if (!config.bucketFilter || entry.bucket == *config.bucketFilter)
            selected.push_back(entry);
    }
    if (config.limit && *config.limit >= 1 && static_cast<std::size_t>(*config.limit) < selected.size())
        selected.resize(static_cast<std::size_t>(*config.limit));
    // Thrown before any folder is made, so an empty selection writes nothing.
    if (selected.empty())
        throw CorpusSelectionError();
    return selected;
}

// A label also listed in config.modes is dropped: that mode's own conversion wins and the folder
// is ignored. The remaining labels keep externalDirs' iteration order.
std::vector<std::string> comparatorLabelsOf(const CorpusRunConfig& config) {
    std::vector<std::string> labels;
    for (const auto& [label, folder] : config.externalDirs) {
        if (std::find(config.modes.begin(), config.modes.end(), label) == config.modes.end())
            labels.push_back(label);
    }
    return labels;
}

// Copies the manifest's descriptive fields; results, heat map and error start empty.
CorpusImageResult freshRecord(const CorpusManifestEntry& entry) {
    return {.id = entry.id,
            .bucket = entry.bucket,
            .filename = entry.filename,
            .source = entry.source,
            .width = entry.width,
            .height = entry.height,
            .diffHeatmapPath = std::nullopt,
            .modeResults = {},
            .error = std::nullopt};
}

// Mode results already in the record are not redone. A comparator is queued only when its SVG file
// is found, so a missing one is neither pending nor an error.
ImageWork planImage(const RunState& run, const CorpusManifestEntry& entry) {
    auto checkpoint =
        loadCheckpointIfValid(run.checkpoints / (entry.id + ".json"), run.config.outDir, run.config.resume);
    ImageWork work{entry, checkpoint ? std::move(*checkpoint) : freshRecord(entry), {}, {}, false, false};
    for (const std::string& mode : run.config.modes) {
        if (!work.record.modeResults.contains(mode))
            work.pendingModes.push_back(mode);
    }
    for (const std::string& label : run.comparatorLabels) {
        if (work.record.modeResults.contains(label))
            continue;
        // at cannot miss here, because every label came from externalDirs' own keys.
        if (auto svg = resolveExternalSVG(run.config.externalDirs.at(label), entry))
            work.pendingComparators.emplace_back(label, *svg);
    }
    // A heat map is planned when the primary mode has a result or will get one, and no earlier
    // heat map file is on disk. If the planned conversion then fails, workImage's second check
    // skips the heat map.
    if (run.primaryMode) {
        const bool primaryWillHaveResult = work.record.modeResults.contains(*run.primaryMode) ||
                                           std::find(work.pendingModes.begin(), work.pendingModes.end(),
                                                     *run.primaryMode) != work.pendingModes.end();
        const bool heatmapOnDisk =
            work.record.diffHeatmapPath && existsQuietly(run.config.outDir / *work.record.diffHeatmapPath);
        work.needsHeatmap = primaryWillHaveResult && !heatmapOnDisk;
    }
    return work;
}

// The model engine comes into being on the first image with a pending mode other than the tracer.
void ensureModelEngine(RunState& run, const ImageWork& work) {
    const bool needsModel = std::any_of(work.pendingModes.begin(), work.pendingModes.end(),
                                        [](const std::string& mode) { return mode != "facetor"; });
    // Nothing to do when the engine already exists or only facetor is pending, so a facetor-only
    // run never calls the factory.
    if (!needsModel || run.modelEngine)
        return;
    run.modelEngine = run.engineFactory();
    // A factory that returns null is treated like one that throws: the run ends.
    if (!run.modelEngine)
        throw NativePipelineError::mlEngineUnavailable("The engine factory made no engine.");
}

// Rounded to four decimals, e.g. 1.234567 s becomes 1.2346.
double elapsedSeconds(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return NumberText::roundedHalfAway(elapsed.count(), 4);
}

void convertMode(RunState& run, ImageWork& work, const std::string& modeName) {
    const auto mode = nativeTraceModeFromRaw(modeName);
    if (!mode) {
        work.record.error = "Unsupported mode: " + modeName;
        return;
    }
    // facetor goes to the tracer and every other mode to the model engine, which ensureModelEngine
    // made beforehand for exactly that case.
    NativeVectorizationEngine& engine = modeName == "facetor" ? *run.tracer : *run.modelEngine;
    const auto start = std::chrono::steady_clock::now();
    NativeTraceResult result;
    try {
        result = engine.trace(
            NativeTraceRequest(run.corpusRoot / work.entry.filename, *mode, true, std::nullopt, kMaxTokens),
            run.stop);
    } catch (const NativeRunCancelled&) {
        throw;
    } catch (const std::exception& error) {
        work.fail(modeName + ": " + error.what());
        return;
    }
    // Only the trace is timed; writing the SVG and measuring editability come after.
    const double wallSeconds = elapsedSeconds(start);
    // The path is relative to outDir, as loadCheckpointIfValid joins it. The file is written
    // before editability is measured; if that measurement throws, the mode gets no result and is
    // attempted again on resume.
    const std::string svgPath = "svgs/" + work.entry.id + "_" + modeName + ".svg";
    Files::writeFileAtomically(run.config.outDir / svgPath, result.svgText);
    EditabilityMetrics editability;
    try {
        editability = FerroxVecBridge::computeEditability(result.svgText);
    } catch (const std::exception& error) {
        work.fail(modeName + ": " + error.what());
        return;
    }
    // rssMB is sampled after this mode finishes, so it includes memory still held from earlier
    // modes and images.
    work.record.modeResults[modeName] = {.mode = modeName,
                                         .svgPath = svgPath,
                                         .ssim = result.metrics.ssim,
                                         .edgeIoU = result.metrics.edgeIoU,
                                         .composite = result.metrics.composite,
                                         .wallSeconds = wallSeconds,
                                         .rssMB = currentResidentMemoryMB(),
                                         .editability = editability};
}

void addComparator(RunState& run, ImageWork& work, const std::string& label, const fs::path& svgFile,
                   const RGBAImage& source) {
    std::string svg;
    Scoring::SVGScore score;
    EditabilityMetrics editability;
    try {
        svg = Files::readTextFile(svgFile);
        score = Scoring::scoreSVG(svg, source, kEvalSize, kAlphaWeight);
        editability = FerroxVecBridge::computeEditability(svg);
    } catch (const std::exception& error) {
        work.fail(label + ": " + error.what());
        return;
    }
    // The label is sanitized only for the file name; the result key and mode keep the raw label.
    // wallSeconds is 0 because nothing is converted.
    const std::string svgPath = "svgs/" + work.entry.id + "_" + sanitizeLabel(label) + ".svg";
    // The comparator's SVG is copied into svgs/ so that every result's picture lives under outDir,
    // as the checkpoint's path checks require.
    Files::writeFileAtomically(run.config.outDir / svgPath, svg);
    work.record.modeResults[label] = {.mode = label,
                                      .svgPath = svgPath,
                                      .ssim = score.metrics.ssim,
                                      .edgeIoU = score.metrics.edgeIoU,
                                      .composite = score.metrics.composite,
                                      .wallSeconds = 0,
                                      .rssMB = currentResidentMemoryMB(),
                                      .editability = editability};
}

// A heat map that cannot be drawn is no failure: the image keeps its earlier one, if any.
void makeHeatmap(RunState& run, ImageWork& work, const RGBAImage& source) {
    // at cannot miss, because workImage calls this only when the primary result exists.
    const CorpusModeResult& primary = work.record.modeResults.at(*run.primaryMode);
    std::vector<uint8_t> png;
    try {
        // The SVG is read back from disk rather than taken from convertMode. This lets an image
        // whose primary result came from a checkpoint still get its heat map.
        const std::string svg = Files::readTextFile(run.config.outDir / primary.svgPath);
        const Scoring::SVGScore score = Scoring::scoreSVG(svg, source, kEvalSize, kAlphaWeight);
        const RGBAImage heatmap = Scoring::makeDiffHeatmap(source, score.renderedRGBA, kHeatmapAmplification);
        png = ImageCodec::encodePNG(heatmap, kHeatmapMaxSide);
    } catch (const std::exception&) {
        return;
    }
    // Reached only when every step above succeeded, so a failure leaves any earlier heat map path
    // untouched.
    const std::string path = "diffs/" + work.entry.id + "_" + *run.primaryMode + "_diff4x.png";
    Files::writeFileAtomically(run.config.outDir / path, bytesText(png));
    work.record.diffHeatmapPath = path;
}

// Order matters. The source is decoded first, and a decode failure stops the image before any
// engine is made. Modes run before comparators and the heat map, so a primary result made now
// exists when the heat map is drawn.
void workImage(RunState& run, ImageWork& work) {
    // Every failure of an earlier attempt is either retried now or raised again.
    work.record.error.reset();
    RGBAImage source;
    try {
        source = ImageCodec::loadStraightRGBA(run.corpusRoot / work.entry.filename);
    } catch (const std::exception& error) {
        work.fail(error.what());
        return;
    }
    ensureModelEngine(run, work);
    for (const std::string& mode : work.pendingModes) convertMode(run, work, mode);
    for (const auto& [label, svgFile] : work.pendingComparators)
        addComparator(run, work, label, svgFile, source);
    // Checked again because the primary conversion planned for this image may have failed.
    if (work.needsHeatmap && work.record.modeResults.contains(*run.primaryMode))
        makeHeatmap(run, work, source);
}

// The four files are written one after another; a throw on one leaves the files before it already
// written.
void writeReportFiles(const RunState& run, const CorpusMetricsReport& report) {
    const fs::path& out = run.config.outDir;
    Files::writeFileAtomically(out / "corpus_metrics.json", CorpusRecords::encode(report));
    Files::writeFileAtomically(out / "corpus_report.md", renderMarkdownReport(report));
    Files::writeFileAtomically(out / "human_eval_sheet.csv", renderHumanEvalCSV(report));
    Files::writeFileAtomically(out / "gallery.html", renderGalleryHTML(report, run.corpusRoot, out));
}

}  // namespace

CorpusMetricsReport run(const CorpusRunConfig& config, const EngineFactory& engineFactory,
                        const ProgressCallback& onProgress, std::stop_token stop) {
    // Set-up: read and check the manifest, select, make the folders and the tracer.
    const CorpusManifest manifest = CorpusManifests::read(config.manifestURL);
    CorpusManifests::requireSafeEntries(manifest);
    const std::vector<CorpusManifestEntry> selected = selectEntries(manifest, config);

    RunState run{.config = config,
                 .engineFactory = engineFactory,
                 .corpusRoot = resolveCorpusRoot(manifest, config.manifestURL),
                 .checkpoints = config.outDir / "checkpoints",
                 .svgs = config.outDir / "svgs",
                 .diffs = config.outDir / "diffs",
                 .tracer = nullptr,
                 .modelEngine = nullptr,
                 .comparatorLabels = comparatorLabelsOf(config),
                 .primaryMode =
                     pickPrimaryMode({config.modes.begin(), config.modes.end()}, primaryModeFallbackOrder()),
                 .stop = stop};
    // Reached only after the manifest checks and selection succeeded, so those failures leave
    // outDir untouched.
    for (const fs::path& folder : {config.outDir, run.checkpoints, run.svgs, run.diffs})
        fs::create_directories(folder);
    // The tracer always carries the default precision label: it has no model to be precise about.
    run.tracer = std::make_shared<NativePipelineOrchestrator>(nullptr, "q8");

    // Configured modes first, then comparator labels; this order becomes the row order of every
    // table.
    std::vector<std::string> evaluatedModes = config.modes;
    evaluatedModes.insert(evaluatedModes.end(), run.comparatorLabels.begin(), run.comparatorLabels.end());

    std::vector<CorpusImageResult> results;
    results.reserve(selected.size());
    const auto total = static_cast<int64_t>(selected.size());
    // `stop` is checked here only between images; within an image it reaches the engine through
    // trace.
    for (std::size_t index = 0; index < selected.size(); ++index) {
        if (stop.stop_requested())
            throw NativeRunCancelled();
        const CorpusManifestEntry& entry = selected[index];
        ImageWork work = planImage(run, entry);
        CorpusProgressEvent event{
            static_cast<int64_t>(index), total, entry.id, entry.bucket, false, "completed"};
        // A fully resumed image is not rewritten; its loaded record goes into the results as it
        // is.
        if (work.nothingToDo()) {
            event.resumed = true;
            event.status = "resumed";
        } else {
            workImage(run, work);
            // Written even when the image failed, so a resume keeps the finished modes and retries
            // only the missing ones.
            Files::writeFileAtomically(run.checkpoints / (entry.id + ".json"),
                                       CorpusRecords::encode(work.record));
            if (work.failed)
                event.status = "failed";
        }
        if (onProgress)
            onProgress(event);
        results.push_back(std::move(work.record));
    }

    // End: the modes that produced something, the report and its four files.
    std::vector<std::string> reportedModes;
    // A mode with no result on any image is left out of the report, e.g. a comparator folder with
    // no SVG matching any entry.
    for (const std::string& mode : evaluatedModes) {
        const bool hasResult =
            std::any_of(results.begin(), results.end(),
                        [&mode](const CorpusImageResult& r) { return r.modeResults.contains(mode); });
        if (hasResult)
            reportedModes.push_back(mode);
    }
    CorpusMetricsReport report = buildReport(config, reportedModes, results);
    writeReportFiles(run, report);
    return report;
}

}  // namespace qv::CorpusRunner
