// batch: many images into many formats through the batch runner, with one line per event, a
// summary, and in watch mode until interrupted.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/interrupt_listener.h"
#include "cli/option_parsing.h"
#include "cli/resource_location.h"
#include "services/batch/batch_output_format.h"
#include "services/batch/batch_runner.h"
#include "services/discovery/bridge_discovery.h"
#include "base/files/user_folders.h"
#include "engine/model_adapter/tessaly_svg_backend.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"

namespace qv::CLIActions {
namespace {

namespace fs = std::filesystem;

// The checked options of the command, in the order the command checks them.
struct CheckedOptions {
    NativeTraceMode mode = NativeTraceMode::accurate;
    std::string precision;
    std::vector<BatchOutputFormat> formats;
    PhysicalWidthAndUnits width;
    std::optional<double> minSSIM;
};

CheckedOptions checkOptions(const BatchCommand& command) {
    CheckedOptions checked;
    checked.mode = parseTraceMode(command.mode);
    checked.precision = parsePrecision(command.precision);
    try {
        checked.formats = BatchOutputFormats::parseList(command.formats);
    } catch (const std::exception& error) {
        throw CLIFailure::usage(error.what());
    }
    checked.width = parsePhysicalWidthAndUnits(command.widthMm, command.widthIn, command.dxfVersion);
    checked.minSSIM = parseMinSSIM(command.minSsim);
    return checked;
}

BatchJobOptions jobOptions(const BatchCommand& command, const CheckedOptions& checked) {
    BatchJobOptions job;
    for (const std::string& input : command.inputs)
        job.inputs.push_back(UserFolders::expandingTilde(input));
    job.outputDir = UserFolders::expandingTilde(command.outDir);
    job.recursive = command.recursive;
    job.watch = command.watch;
    job.mode = checked.mode;
    job.precision = checked.precision;
    job.presetID = command.preset;
    job.presetIncludeUnderbase = command.includeUnderbase();
    job.presetVariant = command.variant;
    job.formats = checked.formats;
    job.colorSnap = !command.noColorSnap;
    job.stripBackground = command.stripBackground ? std::optional<bool>(true) : std::nullopt;
    job.maxTokens = command.maxTokens;
    job.minSSIM = checked.minSSIM;
    job.autoFallback = command.autoFallback;
    job.palette = parsePalette(command.palette);
    job.maxColors = command.maxColors;
    job.monochromeCurrentColor = command.currentColor;
    job.retype = command.retype;
    job.outlineText = command.outlineText;
    job.cutReady = command.cutReady;
    job.expandStrokes = command.expandStrokes;
    job.weldSameColor = command.weld;
    job.knockoutOverlaps = command.knockout;
    job.simplifyTolerance = 0;
    job.dxfOptions = {checked.width.physicalWidth, checked.width.units, checked.width.dxfVersion,
                      /*useSplines=*/checked.width.dxfVersion == "R2000"};
    job.epsOptions.cmyk = command.cmyk;
    job.skipExisting = command.skipExisting;
    if (command.report)
        job.reportURL = UserFolders::expandingTilde(*command.report);
    job.useDaemon = command.useDaemon();
    job.bridgeFileURL = BridgeDiscovery::defaultBridgeFileURL();
    job.jsonEvents = command.json;
    job.dryRun = command.dryRun;
    return normalisedJobOptions(std::move(job));
}

// The model is loaded only for the model modes; facetor jobs trace without it.
BatchRunner::EngineFactory engineFactory(NativeTraceMode mode, const std::string& precision) {
    return [mode, precision]() -> std::shared_ptr<NativeVectorizationEngine> {
        const auto decoder = TessalySVGBackend::forHubCheckpoints(*model::precisionFromRawValue(precision));
        if (mode != NativeTraceMode::facetor)
            decoder->warmup({});
        return std::make_shared<NativePipelineOrchestrator>(decoder, precision);
    };
}

void printEvent(const BatchEvent& event, bool json) {
    if (json) {
        std::string line;
        try {
            line = encodeBatchEventLine(event);
        } catch (const std::exception&) {
            return;
        }
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    std::string line = "[" + event.status + "] " + event.file;
    if (event.ssim) {
        char similarity[48];
        std::snprintf(similarity, sizeof similarity, " SSIM=%.4f", *event.ssim);
        line += similarity;
    }
    if (event.error)
        line += " error=" + *event.error;
    std::fputs((line + "\n").c_str(), stdout);
}

void printSummary(const BatchRunSummary& summary) {
    std::printf("Batch complete: processed=%lld skipped=%lld failed=%lld via_daemon=%s manifest=%s\n",
                static_cast<long long>(summary.processedCount), static_cast<long long>(summary.skippedCount),
                static_cast<long long>(summary.failedCount), summary.viaDaemon ? "true" : "false",
                summary.manifestURL.c_str());
}

}  // namespace

void runBatch(const BatchCommand& command) {
    (void)locateResourceBundle();
    const CheckedOptions checked = checkOptions(command);
    const BatchJobOptions job = jobOptions(command, checked);

    // An interrupt stops a watch after its current sleep or file; without watching it cancels the
    // run, which still writes its manifest and cache, and the process then ends by the interrupt.
    std::stop_source stopWatching;
    std::stop_source cancelRun;
    std::optional<BatchRunSummary> summary;
    bool interrupted = false;
    {
        InterruptListener listener([&] { (command.watch ? stopWatching : cancelRun).request_stop(); });
        summary = BatchRunner::run(job, engineFactory(checked.mode, checked.precision),
                                   [json = command.json](const BatchEvent& event) { printEvent(event, json); },
                                   {cancelRun.get_token(), stopWatching.get_token()});
        interrupted = listener.interrupted() && !command.watch;
    }
    for (const std::string& warning : summary->warnings)
        std::fprintf(stderr, "Warning: %s\n", warning.c_str());
    if (!command.json && !command.dryRun)
        printSummary(*summary);
    if (interrupted)
        endByInterrupt();
    if (summary->failedCount >= 1) {
        throw CLIFailure::benchmarkFailed(std::to_string(summary->failedCount) + " batch item(s) failed; see " +
                                          fs::absolute(summary->manifestURL).lexically_normal().string());
    }
}

}  // namespace qv::CLIActions
