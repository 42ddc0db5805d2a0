// batch: many images into many formats through the batch runner, with one line per event, a
// summary, and in watch mode until interrupted.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/interrupt_listener.h"
#include "cli/checked_conversion_options.h"
#include "cli/resource_location.h"
#include "services/batch/batch_runner.h"
#include "services/discovery/bridge_discovery.h"
#include "base/files/home_folder.h"
#include "engine/root/engine.h"

namespace qv::CLIActions {
namespace {

namespace fs = std::filesystem;

// Builds the runner's job from the parsed command: every input, the output folder and any report
// path get a leading tilde expanded, the bridge file is always the default one, and the whole job
// passes through normalisedJobOptions before runBatch sees it.
BatchJobOptions jobOptions(const BatchCommand& command) {
    BatchJobOptions job;
    job.conversion = checkedConversionOptions(command, command.formats);
    for (const std::string& input : command.inputs)
        job.inputs.push_back(HomeFolder::expandingTilde(input));
    job.outputDir = HomeFolder::expandingTilde(command.outDir);
    job.recursive = command.recursive;
    job.watch = command.watch;
    job.skipExisting = command.skipExisting;
    if (command.report)
        job.reportURL = HomeFolder::expandingTilde(*command.report);
    job.useDaemon = command.useDaemon();
    job.bridgeFileURL = BridgeDiscovery::defaultBridgeFileURL();
    job.jsonEvents = command.json;
    job.dryRun = command.dryRun;
    return normalisedJobOptions(std::move(job));
}

// The model is loaded only for the model modes; facetor jobs trace without it.
BatchRunner::EngineFactory engineFactory(NativeTraceMode mode, const std::string& precision) {
    // Each call of the returned factory builds a new Engine at the given precision; mode and
    // precision are captured by value, so the factory stays valid after engineFactory returns.
    return [mode, precision]() -> std::shared_ptr<NativeVectorizationEngine> {
        const auto engine = std::make_shared<Engine>(*model::precisionFromRawValue(precision));
        if (mode != NativeTraceMode::facetor)
            engine->warmModel();
        // The pipeline keeps the engine root that owns it alive.
        return std::shared_ptr<NativeVectorizationEngine>(engine, engine->orchestrator().get());
    };
}

void printEvent(const BatchEvent& event, bool json) {
    if (json) {
        std::string line;
        try {
            line = encodeBatchEventLine(event);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Warning: the event of %s cannot be written as JSON: %s\n", event.file.c_str(),
                         error.what());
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

// The counts are cast to long long so they match %lld whatever integer type the summary holds them
// in.
void printSummary(const BatchRunSummary& summary) {
    std::printf("Batch complete: processed=%lld skipped=%lld failed=%lld via_daemon=%s manifest=%s\n",
                static_cast<long long>(summary.processedCount), static_cast<long long>(summary.skippedCount),
                static_cast<long long>(summary.failedCount), summary.viaDaemon ? "true" : "false",
                summary.manifestURL.c_str());
}

}  // namespace

void runBatch(const BatchCommand& command) {
    (void)locateResourceBundle();
    const BatchJobOptions job = jobOptions(command);

    // An interrupt stops a watch after its current sleep or file; without watching it cancels the
    // run, which still writes its manifest and cache, and the process then ends by the interrupt.
    std::stop_source stopWatching;
    std::stop_source cancelRun;
    std::optional<BatchRunSummary> summary;
    bool interrupted = false;
    {
        // The listener lives only inside this block, so interrupts are caught only while the run
        // lasts. Its callback picks the stop source by mode, and its interrupted flag is read
        // before it is destroyed.
        InterruptListener listener([&] { (command.watch ? stopWatching : cancelRun).request_stop(); });
        summary = BatchRunner::run(job, engineFactory(job.conversion.mode, job.conversion.precision),
                                   [json = command.json](const BatchEvent& event) { printEvent(event, json); },
                                   {cancelRun.get_token(), stopWatching.get_token()});
        // A watch stopped by an interrupt counts as an ordinary finish; only an interrupted run
        // without watching ends the process by interrupt.
        interrupted = listener.interrupted() && !command.watch;
    }
    // Warnings and the summary come out before any interrupt ending, so an interrupted run still
    // reports them. The summary is left out in JSON mode, where stdout holds only event lines, and
    // in dry runs.
    for (const std::string& warning : summary->warnings)
        std::fprintf(stderr, "Warning: %s\n", warning.c_str());
    if (!command.json && !command.dryRun)
        printSummary(*summary);
    // An interrupt ends the process before a manifest failure or failed items can be raised.
    if (interrupted)
        endByInterrupt();
    if (summary->manifestFailure)
        throw std::runtime_error(*summary->manifestFailure);
    // Any failed item fails the whole command, after the manifest was written; the message points
    // at the manifest by its absolute, normalised path.
    if (summary->failedCount >= 1) {
        throw CLIFailure::benchmarkFailed(std::to_string(summary->failedCount) + " batch item(s) failed; see " +
                                          fs::absolute(summary->manifestURL).lexically_normal().string());
    }
}

}  // namespace qv::CLIActions
