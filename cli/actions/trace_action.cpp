#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include "cli/atomic_file.h"
#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/option_parsing.h"
#include "cli/output_path.h"
#include "cli/resource_location.h"
#include "core/pipeline/native_pipeline_orchestrator.h"
#include "core/svg/text_utils.h"
#include "core/text/local_retype_engine.h"
#include "core/text/text_outliner.h"

namespace qv::CLIActions {
namespace {

std::string lowercaseExtension(const std::filesystem::path& path) {
    return svgtext::toLower(path.extension().string());
}

// Cut-ready preparation and the CAD writers live in subsystems this build does not have
// yet; asking for them fails before any file is read rather than after a whole run.
void requireAvailableSteps(const TraceCommand& command) {
    if (command.weld || command.knockout || command.expandStrokes) {
        throw CLIFailure::usage(
            "--weld, --knockout and --expand-strokes are not available in this build yet.");
    }
    const std::string extension = lowercaseExtension(command.output);
    if (extension == ".dxf" || extension == ".eps") {
        throw CLIFailure::usage(extension.substr(1) +
                                " output is not available in this build yet; write .svg.");
    }
}

// Stage lines end with a line break; the decoding line is rewritten in place, the three trailing
// blanks covering what a longer previous line left behind. One write per event.
void printProgress(const NativePipelineProgress& event) {
    std::string line;
    if (const auto* stage = std::get_if<NativePipelineStageEvent>(&event)) {
        line = "[" + stage->stage + "] " + stage->message + "\n";
    } else {
        const auto& tokens = std::get<NativePipelineTokenEvent>(event);
        char text[128];
        std::snprintf(text, sizeof text, "\r[decoding] tokens=%lld active=%lld tps=%.1f   ",
                      static_cast<long long>(tokens.tokens), static_cast<long long>(tokens.active),
                      tokens.tps);
        line = text;
    }
    std::fputs(line.c_str(), stderr);
}

// Live text in place of the traced lettering, read from the run's own source pixels.
std::string retypedSVG(const std::string& svg, const NativePipelineResult& result) {
    return LocalRetypeEngine::retype(svg, result.origRGBA).svgText;
}

}  // namespace

void runTrace(const TraceCommand& command) {
    (void)locateResourceBundle();
    const NativeTraceMode mode = parseTraceMode(command.mode);
    const std::string precision = parsePrecision(command.precision);
    parsePhysicalWidthAndUnits(command.widthMm, command.widthIn, command.dxfVersion);
    requireAvailableSteps(command);
    refuseOutputOverInput(command.input, command.output);

    // This build has no on-device model: auto mode routes every image to the tracer, and the
    // model modes fail with the pipeline's model-engine-unavailable error.
    NativePipelineOrchestrator orchestrator(nullptr, precision);
    const NativeTraceRequest request(std::filesystem::path(command.input), mode, !command.noColorSnap,
                                     std::nullopt, command.maxTokens);
    const NativePipelineResult result =
        orchestrator.run(request, defaultCandidateSpecs(), /*evalRawBaseline=*/true, printProgress, {});
    std::fputs("\n", stderr);

    std::string svg = result.winner.svgText;
    if (command.retype) svg = retypedSVG(svg, result);
    if (command.outlineText) svg = TextOutliner::outlineAllText(svg, /*allowFerroxFallback=*/true).svgText;
    writeFileAtomically(command.output, svg);
    std::printf(
        "Saved %s (%zu bytes) · mode=%s · winner=%s · SSIM=%.5f · EdgeIoU=%.5f · total=%.2fs · peak=%.2f "
        "GB\n",
        command.output.c_str(), svg.size(), std::string(rawValue(result.mode)).c_str(),
        result.winner.name.c_str(), result.winner.metrics.ssim, result.winner.metrics.edgeIoU,
        result.totalSeconds, result.peakMemoryGB);
    std::fflush(stdout);
}

}  // namespace qv::CLIActions
