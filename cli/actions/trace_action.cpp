#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/files/atomic_file.h"
#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/checked_conversion_options.h"
#include "cli/output_path.h"
#include "cli/resource_location.h"
#include "engine/export/native_exporters.h"
#include "engine/root/engine.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {
namespace {

std::string lowercaseExtension(const std::filesystem::path& path) {
    return strings::toLower(path.extension().string());
}

// An output named for another kind of file would receive SVG text under that name.
void requireKnownOutputKind(const TraceCommand& command) {
    const std::string extension = lowercaseExtension(command.output);
    if (extension.empty() || extension == "." || extension == ".svg" || extension == ".dxf" || extension == ".eps")
        return;
    throw CLIFailure::usage("Unsupported output extension '" + std::filesystem::path(command.output).extension().string() +
                            "'. Expected .svg, .dxf, .eps or no extension (SVG).");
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

// Text recovery, outlining and cut preparation, in that order, each on what the one before left.
// Cut preparation always outlines: a cutter cannot follow live text.
std::string finishDocument(const TraceCommand& command, const NativePipelineResult& result) {
    std::string svg = result.winner.svgText;
    if (command.retype)
        svg = NativeExporters::retypeSVG(svg, result.origRGBA).svgText;
    if (command.outlineText)
        svg = NativeExporters::outlineText(svg).svgText;
    if (command.weld || command.knockout || command.expandStrokes) {
        svg = NativeExporters::prepareCutReadySVG(svg, /*closeOpenPaths=*/true, /*simplifyTolerance=*/0,
                                                  /*stripBackground=*/false, command.expandStrokes, command.weld,
                                                  command.knockout, /*outlineText=*/true)
                  .svgText;
    }
    return svg;
}

std::vector<std::uint8_t> outputBytes(const TraceCommand& command, const std::string& svg,
                                      const ConversionOptions& options) {
    const std::string extension = lowercaseExtension(command.output);
    if (extension == ".dxf")
        return NativeExporters::exportDXF(svg, options.dxfOptions);
    if (extension == ".eps")
        return NativeExporters::exportEPS(svg, EPSExportOptions{printsInCMYK(options)});
    return {svg.begin(), svg.end()};
}

}  // namespace

void runTrace(const TraceCommand& command) {
    (void)locateResourceBundle();
    const ConversionOptions options = checkedConversionOptions(command);
    refuseOutputOverInput(command.input, command.output);
    requireKnownOutputKind(command);

    // The model actor loads the hub's checkpoint only when the run decodes; without one the
    // model modes fail with its message and auto mode traces with the tracer.
    const Engine engine(*model::precisionFromRawValue(options.precision));
    const NativeTraceRequest request(std::filesystem::path(command.input), options.mode, options.colorSnap,
                                     std::nullopt, options.maxTokens);
    const NativePipelineResult result = engine.run(request, printProgress);
    std::fputs("\n", stderr);

    const std::vector<std::uint8_t> bytes = outputBytes(command, finishDocument(command, result), options);
    Files::writeFileAtomically(command.output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::printf(
        "Saved %s (%zu bytes) · mode=%s · winner=%s · SSIM=%.5f · EdgeIoU=%.5f · total=%.2fs · peak=%.2f "
        "GB\n",
        command.output.c_str(), bytes.size(), std::string(rawValue(result.mode)).c_str(),
        result.winner.name.c_str(), result.winner.metrics.ssim, result.winner.metrics.edgeIoU,
        result.totalSeconds, result.peakMemoryGB);
    std::fflush(stdout);
}

}  // namespace qv::CLIActions
