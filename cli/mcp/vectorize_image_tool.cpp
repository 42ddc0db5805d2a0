// vectorize_image: one raster file to SVG, through a running bridge when one of this precision
// answers, else with the server's own pipeline followed by the conversion's finishing step.
#include <filesystem>
#include <variant>

#include <nlohmann/json.hpp>

#include "cli/mcp/image_request.h"
#include "cli/mcp/svg_tools.h"
#include "cli/mcp/tool_results.h"
#include "cli/mcp/vectorize_tools.h"
#include "engine/conversion/conversion_finishing.h"
#include "engine/pipeline/rounding.h"
#include "base/fonts/utf8_decoder.h"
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
    request.modeLabel = mode.text == "auto" ? "accurate" : mode.text;

    // currentColor is the tool's only colour edit, and in-process it never strips the background
    // again (a bridge's batch item carries the background choice into it); a machine preset keeps
    // its underbase.
    ConversionOptions& options = request.options;
    options.mode = *mode.mode;
    options.colorSnap = argBool(args, "color_snap", true);
    options.stripBackground = argOptionalBool(args, "strip_background");
    options.monochromeCurrentColor = argBool(args, "current_color", false);
    options.backgroundRestrip = BackgroundRestrip::never;
    if (const auto preset = argString(args, "preset"); preset && !normalizedID(*preset).empty())
        options.presetID = normalizedID(*preset);
    options.presetIncludeUnderbase = true;
    options.cutReady = options.presetID == "cut-ready";
    return request;
}

// The SVG output when the bridge delivered it as UTF-8 text, else the answer's own SVG.
std::string answeredSVG(const ConversionFinishing::FinishedConversion& answered) {
    if (!answered.artifacts.empty()) {
        const std::vector<std::uint8_t>& bytes = answered.artifacts.front().data;
        std::string text(bytes.begin(), bytes.end());
        if (fonts::toValidUtf8(text) == text)
            return text;
    }
    return answered.svg;
}

// A running bridge of the server's precision converts first, its failures unheard by the client;
// else the server's own engine, whose finishing step does what the bridge does on its side.
ImageConversion convert(const ImageRequest& request, MCPVectorizerRuntime& runtime, bool noDaemon) {
    Engine& engine = runtime.engine();
    ConversionOptions options = request.options;
    options.precision = engine.precisionLabel();
    const std::string stem = request.image.stem().string();
    if (!noDaemon) {
        if (const auto answered = engine.convertThroughBridge(request.image, stem, options))
            return {answeredSVG(*answered), answered->modeUsed, answered->winnerName, answered->metrics,
                    /*viaDaemon=*/true};
    }
    const ConversionFinishing::FinishedConversion finished =
        engine.convertHere(request.image, stem, options, request.modeLabel);
    const std::vector<std::uint8_t>& svg = finished.artifacts.front().data;
    return {{svg.begin(), svg.end()}, finished.modeUsed, finished.winnerName, finished.metrics, /*viaDaemon=*/false};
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
    if (request.options.presetID)
        dictionary["preset"] = *request.options.presetID;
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

    return answer(convert(request, runtime, noDaemon), request, args);
}

}  // namespace qv::MCPTools
