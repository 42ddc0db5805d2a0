// vectorize_image: one raster file to SVG, through a running bridge when one of this precision
// answers, else with the server's own pipeline followed by the colour edit and preset asked for.
#include <filesystem>
#include <variant>

#include <nlohmann/json.hpp>

#include "cli/mcp/bridge_item_client.h"
#include "cli/mcp/image_request.h"
#include "cli/mcp/svg_tools.h"
#include "cli/mcp/tool_results.h"
#include "cli/mcp/vectorize_tools.h"
#include "services/batch/machine_presets.h"
#include "engine/export/native_exporters.h"
#include "engine/pipeline/rounding.h"
#include "base/svg/svg_edit.h"

namespace qv::MCPTools {
namespace {
namespace fs = std::filesystem;

// Scores are reported to 4 places, halves away from zero.
constexpr int kScoreDecimals = 4;

// The checked request, or the error result that answers the call.
std::variant<ImageRequest, ToolCallResult> readImageRequest(const Arguments& args) {
    const std::optional<std::string> imagePath = argString(args, "image_path");
    if (!imagePath || imagePath->empty())
        return errorResult("Missing required argument 'image_path'.");
    ImageRequest request;
    request.image = expandedPath(*imagePath);
    std::error_code error;
    const fs::file_status status = fs::status(request.image, error);
    if (!fs::exists(status))
        return errorResult("Image file not found: " + request.image.string());
    // A FIFO or a device would block the decoder for good.
    if (!fs::is_regular_file(status))
        return errorResult("Image path is not a regular file: " + request.image.string());

    const ModeArgument mode = argMode(args);
    if (!mode.mode)
        return errorResult(unsupportedModeMessage(mode.text));
    request.mode = *mode.mode;
    request.modeLabel = mode.text == "auto" ? "accurate" : mode.text;

    request.colorSnap = argBool(args, "color_snap", true);
    request.stripBackground = argOptionalBool(args, "strip_background");
    request.currentColor = argBool(args, "current_color", false);
    if (const auto preset = argString(args, "preset"); preset && !normalizedID(*preset).empty())
        request.presetID = normalizedID(*preset);
    request.machinePreset = request.presetID && isMachinePresetID(*request.presetID);
    request.cutReady = request.presetID == "cut-ready";
    return request;
}

PresetSpec machinePresetSpec(const ImageRequest& request) {
    const bool metric = *request.presetID == "lightburn_laser" || *request.presetID == "journal_patent";
    return PresetSpec{*request.presetID,
                      /*physicalWidth=*/std::nullopt,
                      metric ? "mm" : "in",
                      /*maxColors=*/std::nullopt,
                      request.stripBackground,
                      /*includeUnderbase=*/true,
                      /*chokePt=*/0.5,
                      /*trapPt=*/0.0,
                      /*includeRegistrationMarks=*/true,
                      /*variant=*/"journal"};
}

// The pipeline's winner, then currentColor, then the preset: what the bridge does on its side.
ImageConversion convertInProcess(const ImageRequest& request, MCPVectorizerRuntime& runtime) {
    const NativeTraceRequest trace(request.image, request.mode, request.colorSnap, request.stripBackground, kConversionMaxTokens);
    const NativePipelineResult result =
        runtime.getOrchestrator()->run(trace, defaultCandidateSpecs(), /*evalRawBaseline=*/true, {}, {});
    ImageConversion conversion{result.winner.svgText, request.modeLabel, result.winner.name, result.winner.metrics,
                               /*viaDaemon=*/false};
    if (request.currentColor) {
        SVGEdit::SVGEdits edits;
        edits.monochromeCurrentColor = true;
        conversion.svg = SVGEdit::applySVGEdits(conversion.svg, edits);
    }
    if (request.cutReady) {
        conversion.svg = NativeExporters::prepareCutReadySVG(conversion.svg, /*closeOpenPaths=*/true,
                                                             /*simplifyTolerance=*/0,
                                                             request.stripBackground.value_or(false),
                                                             /*expandStrokes=*/false, /*weldSameColor=*/false,
                                                             /*knockoutOverlaps=*/false, /*outlineText=*/true)
                              .svgText;
    } else if (request.machinePreset) {
        conversion.svg = NativeExporters::applyPreset(conversion.svg, machinePresetSpec(request)).bundle.previewSvg;
    }
    return conversion;
}

ToolCallResult answer(const ImageConversion& conversion, const ImageRequest& request, const Arguments& args) {
    const SVGInspectionResult inspection = SVGEdit::inspectSVG(conversion.svg);
    nlohmann::json dictionary{{"mode_used", conversion.modeUsed},
                              {"winner_name", conversion.winnerName},
                              {"via_daemon", conversion.viaDaemon},
                              {"ssim", roundToPlaces(conversion.metrics.ssim, kScoreDecimals)},
                              {"edge_iou", roundToPlaces(conversion.metrics.edgeIoU, kScoreDecimals)},
                              {"byte_size", inspection.byteSize},
                              {"layers", encodeToJSONObject(inspection.layers)},
                              {"colors", encodeToJSONObject(inspection.colors)}};
    if (request.presetID)
        dictionary["preset"] = *request.presetID;
    if (const auto outputPath = argString(args, "output_path"); outputPath && !outputPath->empty())
        dictionary["output_path"] = writeOutputFile(*outputPath, conversion.svg);
    else
        dictionary["svg_text"] = conversion.svg;
    return jsonResult(dictionary);
}

}  // namespace

ToolCallResult handleVectorizeImage(const Arguments& args, MCPVectorizerRuntime& runtime, bool noDaemon) {
    auto read = readImageRequest(args);
    if (auto* refusal = std::get_if<ToolCallResult>(&read))
        return *refusal;
    const ImageRequest& request = std::get<ImageRequest>(read);

    std::optional<ImageConversion> conversion;
    if (!noDaemon)
        conversion = convertThroughBridge(request, runtime.precision());
    if (!conversion)
        conversion = convertInProcess(request, runtime);
    return answer(*conversion, request, args);
}

}  // namespace qv::MCPTools
