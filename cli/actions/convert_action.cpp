// convert: one image in, one output file out, its kind chosen by the output's extension. A running
// bridge does the work when one answers; otherwise it is done in-process.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/files/atomic_file.h"
#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/convert_output.h"
#include "cli/convert_via_bridge.h"
#include "cli/option_parsing.h"
#include "cli/output_path.h"
#include "cli/resource_location.h"
#include "services/batch/batch_artifact_renderer.h"
#include "services/batch/machine_presets.h"
#include "services/discovery/bridge_discovery.h"
#include "base/files/user_folders.h"
#include "engine/export/native_exporters.h"
#include "base/imaging/image_codec.h"
#include "engine/model_adapter/tessaly_svg_backend.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::CLIActions {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The checked options and everything derived from them before any file is read.
struct ConvertPlan {
    NativeTraceMode mode = NativeTraceMode::accurate;
    std::string precision;
    PhysicalWidthAndUnits width;
    std::optional<double> minSsim;
    fs::path input;
    fs::path output;
    std::optional<std::string> presetID;
    bool machinePreset = false;
    bool cutReady = false;
    ConvertOutput kind;
    std::string stem;
    DXFExportOptions dxf;
    EPSExportOptions eps;
    std::optional<std::vector<std::string>> palette;
};

// The document being converted with the figures that describe it.
struct Conversion {
    std::string svg;
    std::string winnerName;
    NativeAccuracyMetrics metrics;
};

// The bytes to write and the SVG they were made from.
struct OutputBytes {
    std::vector<std::uint8_t> bytes;
    std::string madeFrom;
};

ConvertPlan planConversion(const ConvertCommand& command) {
    ConvertPlan plan;
    plan.mode = parseTraceMode(command.mode);
    plan.precision = parsePrecision(command.precision);
    plan.width = parsePhysicalWidthAndUnits(command.widthMm, command.widthIn, command.dxfVersion);
    plan.minSsim = parseMinSSIM(command.minSsim);

    plan.input = fs::absolute(UserFolders::expandingTilde(command.input));
    if (!fs::exists(plan.input))
        throw CLIFailure::usage("Input file not found: " + plan.input.string());
    plan.output = fs::absolute(UserFolders::expandingTilde(command.output));
    refuseOutputOverInput(plan.input, plan.output);

    if (command.preset)
        plan.presetID = strings::toLower(strings::trim(*command.preset));
    plan.machinePreset = plan.presetID && isMachinePresetID(*plan.presetID);
    plan.cutReady = command.cutReady || plan.presetID == "cut-ready";
    plan.kind = convertOutputFor(plan.output, plan.machinePreset);
    plan.stem = plan.output.stem().string();

    plan.dxf = {plan.width.physicalWidth, plan.width.units, plan.width.dxfVersion,
                /*useSplines=*/plan.width.dxfVersion == "R2000"};
    plan.eps.cmyk = command.cmyk || plan.presetID == "screenprint_dtf";
    plan.palette = parsePalette(command.palette);
    return plan;
}

// The model actor loads the hub's checkpoint only when the run decodes; without one the model
// modes fail with its message and auto mode traces with the tracer.
Conversion convertInProcess(const ConvertPlan& plan, const ConvertCommand& command) {
    NativePipelineOrchestrator orchestrator(
        TessalySVGBackend::forHubCheckpoints(*model::precisionFromRawValue(plan.precision)), plan.precision);
    const NativeTraceRequest request(plan.input, plan.mode, !command.noColorSnap,
                                     command.stripBackground ? std::optional<bool>(true) : std::nullopt,
                                     command.maxTokens);
    const NativePipelineResult result =
        orchestrator.run(request, defaultCandidateSpecs(), /*evalRawBaseline=*/true, {}, {});
    return {result.winner.svgText, result.winner.name, result.winner.metrics};
}

// The tracer replaces a model winner that matched worse than asked, but only when it scores
// strictly better overall.
Conversion applyAutoFallback(Conversion winner, const ConvertPlan& plan, const ConvertCommand& command,
                             const RGBAImage& image) {
    if (!command.autoFallback || !plan.minSsim || plan.mode == NativeTraceMode::facetor ||
        winner.metrics.ssim >= *plan.minSsim)
        return winner;
    std::string traced = FerroxVecBridge::traceFacetor(image.pixels, image.width, image.height, 4, 6, 16, 2);
    const NativeAccuracyMetrics fallback =
        Scoring::scoreSVG(traced, image, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
    if (winner.metrics.composite < fallback.composite)
        return {std::move(traced), "facetor", fallback};
    return winner;
}

std::string applyColorEdits(const std::string& svg, const ConvertPlan& plan, const ConvertCommand& command) {
    if (!plan.palette && !command.maxColors && !command.currentColor && !command.stripBackground)
        return svg;
    SVGEdit::SVGEdits edits;
    if (command.stripBackground)
        edits.stripBackground = true;
    edits.targetPalette = plan.palette;
    edits.maxColors = command.maxColors;
    edits.monochromeCurrentColor = command.currentColor;
    return SVGEdit::applySVGEdits(svg, edits);
}

std::string retypeIfAsked(const std::string& svg, const ConvertCommand& command, const RGBAImage& image) {
    return command.retype ? NativeExporters::retypeSVG(svg, image).svgText : svg;
}

std::string outlineTextIfAsked(const std::string& svg, const ConvertCommand& command) {
    return command.outlineText ? NativeExporters::outlineText(svg).svgText : svg;
}

// Presets size their bundles in the units their machines work in.
std::string presetUnits(const ConvertPlan& plan) {
    if (plan.width.physicalWidth)
        return plan.width.units;
    return plan.presetID == "lightburn_laser" || plan.presetID == "journal_patent" ? "mm" : "in";
}

FabricationOptions cutOptionsFor(const ConvertCommand& command) {
    FabricationOptions options;
    options.stripBackground = command.stripBackground;
    options.expandStrokes = command.expandStrokes;
    options.weldSameColor = command.weld;
    options.knockoutOverlaps = command.knockout;
    return options;
}

// The renderer's base SVG (what every output but cut-svg is made from) comes back as its svg
// artifact, so asking for it beside the wanted kind names the SVG the output was made from at the
// cost of no second preparation.
OutputBytes renderOne(const std::string& svg, BatchOutputFormat format, const ConvertPlan& plan,
                      const RGBAImage& image, bool cutReady, const FabricationOptions& cutOptions) {
    const std::vector<BatchOutputFormat> formats =
        format == BatchOutputFormat::svg || format == BatchOutputFormat::cutSvg
            ? std::vector<BatchOutputFormat>{format}
            : std::vector<BatchOutputFormat>{format, BatchOutputFormat::svg};
    const std::vector<RenderedArtifact> artifacts =
        BatchArtifactRenderer::renderArtifacts(svg, plan.stem, image.width, image.height, formats, cutReady,
                                               cutOptions, plan.dxf, plan.eps, /*includeRegMarks=*/true);
    if (artifacts.empty())
        return {{svg.begin(), svg.end()}, svg};
    const auto& written = artifacts.front().data;
    const auto& base = artifacts.back().data;
    return {written, {base.begin(), base.end()}};
}

OutputBytes presetOutput(const std::string& svg, const ConvertPlan& plan, const ConvertCommand& command,
                         const RGBAImage& image) {
    PresetSpec spec;
    spec.presetId = *plan.presetID;
    spec.physicalWidth = plan.width.physicalWidth;
    spec.units = presetUnits(plan);
    spec.maxColors = command.maxColors;
    if (command.stripBackground)
        spec.stripBackground = true;
    spec.includeUnderbase = command.includeUnderbase();
    spec.chokePt = 0.5;
    spec.trapPt = 0;
    spec.includeRegistrationMarks = true;
    spec.variant = command.variant;
    PresetApplyResult applied = NativeExporters::applyPreset(svg, spec);
    if (plan.kind.presetArchive)
        return {std::move(applied.zipData), applied.bundle.previewSvg};
    // The preview is already prepared by the preset: only closing and the origin are asked for.
    return renderOne(applied.bundle.previewSvg, plan.kind.format, plan, image, /*cutReady=*/false,
                     FabricationOptions{});
}

OutputBytes outputBytes(const std::string& svg, const ConvertPlan& plan, const ConvertCommand& command,
                        const RGBAImage& image) {
    if (plan.machinePreset)
        return presetOutput(svg, plan, command, image);
    return renderOne(svg, plan.kind.format, plan, image, plan.cutReady, cutOptionsFor(command));
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

BridgeConvertJob bridgeJobFor(const ConvertPlan& plan, const ConvertCommand& command) {
    BridgeConvertJob job;
    job.input = plan.input;
    job.stem = plan.stem;
    job.mode = plan.mode;
    job.precision = plan.precision;
    job.format = plan.kind.format;
    job.colorSnap = !command.noColorSnap;
    job.maxTokens = command.maxTokens;
    job.autoFallback = command.autoFallback;
    job.minSSIM = plan.minSsim;
    job.monochromeCurrentColor = command.currentColor;
    job.retype = command.retype;
    job.outlineText = command.outlineText;
    job.stripBackground = command.stripBackground;
    job.cutReady = plan.cutReady;
    job.expandStrokes = command.expandStrokes;
    job.weldSameColor = command.weld;
    job.knockoutOverlaps = command.knockout;
    job.dxf = plan.dxf;
    job.epsCMYK = plan.eps.cmyk;
    job.palette = plan.palette;
    job.maxColors = command.maxColors;
    job.presetID = plan.presetID;
    job.includeUnderbase = command.includeUnderbase();
    job.variant = command.variant;
    return job;
}

void writeAndReport(const ConvertPlan& plan, const std::vector<std::uint8_t>& bytes, const std::string& winnerName,
                    bool viaDaemon, const NativeAccuracyMetrics& metrics, Clock::time_point start) {
    Files::writeFileAtomically(plan.output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::printf("Saved %s (%zu bytes) · winner=%s · daemon=%s · SSIM=%.5f · EdgeIoU=%.5f · total=%.2fs\n",
                plan.output.c_str(), bytes.size(), winnerName.c_str(), viaDaemon ? "yes" : "no", metrics.ssim,
                metrics.edgeIoU, secondsSince(start));
    std::fflush(stdout);
}

}  // namespace

void runConvert(const ConvertCommand& command) {
    (void)locateResourceBundle();
    const ConvertPlan plan = planConversion(command);

    const Clock::time_point start = Clock::now();
    const RGBAImage image = ImageCodec::loadStraightRGBA(plan.input);
    // A preset archive is always made here: the bridge answers a preset's preview, not its bundle.
    if (command.useDaemon() && !plan.kind.presetArchive) {
        if (const auto done = convertThroughBridge(bridgeJobFor(plan, command), BridgeDiscovery::defaultBridgeFileURL())) {
            NativeAccuracyMetrics metrics;
            metrics.ssim = done->ssim;
            metrics.edgeIoU = done->edgeIoU;
            writeAndReport(plan, done->bytes, done->winnerName, /*viaDaemon=*/true, metrics, start);
            return;
        }
    }

    Conversion conversion = applyAutoFallback(convertInProcess(plan, command), plan, command, image);
    std::string svg = applyColorEdits(conversion.svg, plan, command);
    svg = retypeIfAsked(svg, command, image);
    svg = outlineTextIfAsked(svg, command);
    const OutputBytes output = outputBytes(svg, plan, command, image);

    // The figures describe what was written: once the edits, a preset or cut preparation changed
    // the winner, the document the output came from is scored as the pipeline scores.
    if (output.madeFrom != conversion.svg) {
        conversion.metrics =
            Scoring::scoreSVG(output.madeFrom, image, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
    }

    writeAndReport(plan, output.bytes, conversion.winnerName, /*viaDaemon=*/false, conversion.metrics, start);
}

}  // namespace qv::CLIActions
