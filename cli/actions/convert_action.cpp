// convert: one image in, one output file out, its kind chosen by the output's extension. A running
// bridge does the work when one answers; otherwise it is done in-process.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/files/atomic_file.h"
#include "base/files/home_folder.h"
#include "base/imaging/image_codec.h"
#include "base/strings/strings.h"
#include "cli/checked_conversion_options.h"
#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/convert_output.h"
#include "cli/output_path.h"
#include "cli/resource_location.h"
#include "engine/conversion/conversion_finishing.h"
#include "engine/conversion/machine_presets.h"
#include "engine/root/engine.h"
#include "engine/pipeline/scoring.h"
#include "services/batch/discovered_bridge_client.h"
#include "services/discovery/bridge_discovery.h"

namespace qv::CLIActions {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The checked command: the files, the kind of output and the conversion options, all known before
// any file is read.
struct ConvertJob {
    fs::path input;
    fs::path output;
    ConvertOutput kind;
    std::string stem;
    ConversionOptions options;
};

// What convert's options hold beyond the shared flags: the preset read once, trimmed and
// lower-cased; the background stripped again by the colour edits whenever it is to be stripped;
// a preset's preview written as the preset made it; no simplification sent; the screen-print
// preset's EPS choice settled before it is sent.
ConvertJob planConversion(const ConvertCommand& command) {
    ConvertJob job;
    job.options = checkedConversionOptions(command);
    ConversionOptions& options = job.options;

    job.input = fs::absolute(HomeFolder::expandingTilde(command.input));
    if (!fs::exists(job.input))
        throw CLIFailure::usage("Input file not found: " + job.input.string());
    job.output = fs::absolute(HomeFolder::expandingTilde(command.output));
    refuseOutputOverInput(job.input, job.output);

    if (options.presetID)
        options.presetID = normalisedPresetID(options);
    options.cutReady = options.cutReady || options.presetID == "cut-ready";
    job.kind = convertOutputFor(job.output, options.presetID && isMachinePresetID(*options.presetID));
    job.stem = job.output.stem().string();

    options.backgroundRestrip = BackgroundRestrip::always;
    options.presetPreviewAsIs = true;
    options.simplifyTolerance.reset();
    options.epsCMYK = printsInCMYK(options);
    options.formats = {job.kind.format};
    return job;
}

// The bytes to write and the SVG they were made from.
struct OutputBytes {
    std::vector<std::uint8_t> bytes;
    std::string madeFrom;
};

// The renderer's base SVG (what every output but cut-svg is made from) comes back as its svg
// artifact, so asking for it beside the wanted kind names the SVG the output was made from at the
// cost of no second preparation.
ConversionOptions inProcessOptions(const ConvertJob& job) {
    ConversionOptions options = job.options;
    if (job.kind.format != BatchOutputFormat::svg && job.kind.format != BatchOutputFormat::cutSvg)
        options.formats.push_back(BatchOutputFormat::svg);
    return options;
}

// A preset archive is the bundle, made from the preset's preview.
OutputBytes outputOf(ConversionFinishing::FinishedConversion& finished, const ConvertJob& job) {
    if (job.kind.presetArchive)
        return {std::move(finished.presetArchive), finished.svg};
    const auto& base = finished.artifacts.back().data;
    std::string madeFrom(base.begin(), base.end());
    return {std::move(finished.artifacts.front().data), std::move(madeFrom)};
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeAndReport(const ConvertJob& job, const std::vector<std::uint8_t>& bytes, const std::string& winnerName,
                    bool viaDaemon, const NativeAccuracyMetrics& metrics, Clock::time_point start) {
    Files::writeFileAtomically(job.output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::printf("Saved %s (%zu bytes) · winner=%s · daemon=%s · SSIM=%.5f · EdgeIoU=%.5f · total=%.2fs\n",
                job.output.c_str(), bytes.size(), winnerName.c_str(), viaDaemon ? "yes" : "no", metrics.ssim,
                metrics.edgeIoU, secondsSince(start));
    std::fflush(stdout);
}

}  // namespace

void runConvert(const ConvertCommand& command) {
    (void)locateResourceBundle();
    const ConvertJob job = planConversion(command);

    // A preset archive is always made here: the bridge answers a preset's preview, not its bundle.
    const bool askBridge = command.useDaemon() && !job.kind.presetArchive;
    const Engine engine(*model::precisionFromRawValue(job.options.precision),
                        askBridge ? std::make_shared<DiscoveredBridgeClient>(BridgeDiscovery::defaultBridgeFileURL())
                                  : nullptr);

    const Clock::time_point start = Clock::now();
    const RGBAImage image = ImageCodec::loadStraightRGBA(job.input);
    // A bridge's answer without the output asked for is a give-up like any other.
    if (const auto answered = engine.convertThroughBridge(job.input, job.stem, job.options);
        answered && !answered->artifacts.empty()) {
        writeAndReport(job, answered->artifacts.front().data, answered->winnerName, /*viaDaemon=*/true,
                       answered->metrics, start);
        return;
    }

    // The model actor loads the hub's checkpoint only when the run decodes; without one the model
    // modes fail with its message and auto mode traces with the tracer.
    ConversionFinishing::FinishedConversion finished = engine.convertHere(job.input, job.stem, inProcessOptions(job));
    const OutputBytes output = outputOf(finished, job);

    // The figures describe what was written: once the edits, a preset or cut preparation changed
    // the winner, the document the output came from is scored as the pipeline scores.
    if (output.madeFrom != finished.winnerSVG) {
        finished.metrics =
            Scoring::scoreSVG(output.madeFrom, image, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
    }

    writeAndReport(job, output.bytes, finished.winnerName, /*viaDaemon=*/false, finished.metrics, start);
}

}  // namespace qv::CLIActions
