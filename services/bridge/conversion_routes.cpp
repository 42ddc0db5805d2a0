// The two routes that run a whole conversion on the server's warm pipeline and answer in one
// piece: the winner with its figures, or one batch item with its rendered output files.
#include "services/bridge/bridge_routes.h"

#include <chrono>

#include "services/batch/batch_artifact_renderer.h"
#include "services/batch/batch_records.h"
#include "services/batch/machine_presets.h"
#include "services/bridge/convert_transforms.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/request_options.h"
#include "services/bridge/route_support.h"
#include "base/encoding/base64.h"
#include "engine/export/native_exporters.h"
#include "base/files/file_name_component.h"
#include "base/fonts/utf8_decoder.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::BridgeRoutes {
namespace {

using namespace BridgeOptions;

// The token budget of a conversion whose request names none.
constexpr std::int64_t kDefaultMaxTokens = 12000;
// The base name of a batch item's files when the request names none.
constexpr const char* kDefaultStem = "traced";

struct PipelineOptions {
    NativeTraceMode mode = NativeTraceMode::accurate;
    bool colorSnap = true;
    std::optional<bool> stripBackground;
    std::int64_t maxTokens = kDefaultMaxTokens;
};

PipelineOptions pipelineOptions(const nlohmann::json& body, NativeTraceMode mode) {
    return {mode, readBool(body, "color_snap").value_or(true), readBool(body, "strip_background"),
            readInt(body, "max_tokens").value_or(kDefaultMaxTokens)};
}

// The pipeline always gets PNG bytes, never a file location, whichever way the image came.
NativePipelineResult convert(BridgeRouteCall& call, const RGBAImage& source, const PipelineOptions& options) {
    const NativeTraceRequest request(ImageCodec::encodePNG(source), options.mode, options.colorSnap,
                                     options.stripBackground, options.maxTokens);
    return call.server.orchestrator().run(request, defaultCandidateSpecs(), /*evalRawBaseline=*/true, {},
                                          call.stop);
}

// The inspection as its own JSON encoding writes it, so "layers" and "colors" carry its keys.
nlohmann::json inspectionObject(const std::string& svg) {
    return nlohmann::json(SVGEdit::inspectSVG(svg));
}

nlohmann::json candidateObject(const NativeCandidateEvaluation& candidate, const nlohmann::json& body,
                               bool monochrome) {
    const std::string svg = applyBridgeConvertTransforms(candidate.svgText, body, monochrome);
    const nlohmann::json inspection = inspectionObject(svg);
    const std::string title = candidateDisplayTitle(candidate.name);
    return {{"name", candidate.name},
            {"title", title},
            {"display_title", title},
            {"svg_text", svg},
            {"ssim", candidate.metrics.ssim},
            {"edge_iou", candidate.metrics.edgeIoU},
            {"byte_size", inspection.at("byte_size")},
            {"element_count", inspection.at("element_count")},
            {"layers", inspection.value("layers", nlohmann::json::array())},
            {"colors", inspection.value("colors", nlohmann::json::array())}};
}

// Figures of similarity are the pipeline's, of the untransformed winner; sizes and layers are
// of the SVG answered. The preset is checked by the transforms, after the conversion.
HTTPUnaryResponse bridgeConvert(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const RGBAImage source = loadOrigRGBA(body, imagePathAccess(call));
    const NativeTraceMode mode =
        requireMode(trimmedLowerCased(readString(body, "mode").value_or("accurate")));
    const PipelineOptions options = pipelineOptions(body, mode);
    const bool monochrome = readBool(body, "monochrome_current_color").value_or(false);
    const bool includeCandidates = readBool(body, "include_candidates").value_or(false);

    const NativePipelineResult result = convert(call, source, options);
    const std::string svg = applyBridgeConvertTransforms(result.winner.svgText, body, monochrome);
    const nlohmann::json inspection = inspectionObject(svg);
    nlohmann::json answer{{"svg_text", svg},
                          {"mode", result.mode},
                          {"winner_name", result.winner.name},
                          {"winner_title", candidateDisplayTitle(result.winner.name)},
                          {"ssim", result.winner.metrics.ssim},
                          {"edge_iou", result.winner.metrics.edgeIoU},
                          {"byte_size", inspection.at("byte_size")},
                          {"element_count", inspection.at("element_count")},
                          {"orig_width", result.geometry.origWidth},
                          {"orig_height", result.geometry.origHeight},
                          {"layers", inspection.value("layers", nlohmann::json::array())},
                          {"colors", inspection.value("colors", nlohmann::json::array())}};
    if (result.routeDecision) {
        try {
            answer["route_decision"] = nlohmann::json(*result.routeDecision);
        } catch (const nlohmann::json::exception&) {
            // A decision that cannot be written is left out; the answer still goes.
        }
    }
    if (includeCandidates) {
        nlohmann::json candidates = nlohmann::json::array();
        for (const NativeCandidateEvaluation& candidate : result.candidates)
            candidates.push_back(candidateObject(candidate, body, monochrome));
        answer["candidates"] = std::move(candidates);
    }
    return HTTPUnaryResponse::json(answer);
}

// Steps 2 to 5 of a batch item: every option is read and checked before the conversion runs, so a
// bad mode or format costs no conversion.
struct BatchItemOptions {
    PipelineOptions pipeline;
    std::optional<double> minSSIM;
    bool autoFallback = false;
    std::optional<std::vector<std::string>> palette;
    std::optional<std::int64_t> maxColors;
    bool monochrome = false;
    std::optional<std::string> preset;  // trimmed, lower-cased
    bool cutReady = false;
    bool machinePreset = false;
    FabricationOptions cut;
    DXFExportOptions dxf;
    EPSExportOptions eps;
    std::vector<BatchOutputFormat> formats;
    std::string stem;
    bool retype = false;
    bool outlineText = false;
};

std::vector<BatchOutputFormat> requestedFormats(const nlohmann::json& body) {
    const auto names = readStringArray(body, "formats");
    if (!names)
        return {BatchOutputFormat::svg};
    std::vector<BatchOutputFormat> formats;
    for (const std::string& name : *names) {
        const auto format = BatchOutputFormats::parse(name);
        if (!format)
            throw HTTPBridgeError(400, "Unsupported format: " + name);
        formats.push_back(*format);
    }
    return formats;
}

// The stem names the answer's files: one file-name component, never a path.
std::string requestedStem(const nlohmann::json& body) {
    const std::string stem(
        strings::trim(Files::safeFileNameComponent(strings::trim(readString(body, "stem").value_or("")))));
    return stem.empty() ? kDefaultStem : stem;
}

BatchItemOptions batchItemOptions(const nlohmann::json& body) {
    BatchItemOptions options;
    // Lower-cased only: batch clients send the mode exactly as they parsed it.
    options.pipeline =
        pipelineOptions(body, requireMode(strings::toLower(readString(body, "mode").value_or("accurate"))));
    options.minSSIM = readNumber(body, "min_ssim");
    options.autoFallback = readBool(body, "auto_fallback").value_or(false);
    options.palette = readStringArray(body, "palette");
    options.maxColors = readInt(body, "max_colors");
    options.monochrome = readBool(body, "monochrome_current_color").value_or(false);
    const auto preset =
        readString(body, "preset_id") ? readString(body, "preset_id") : readString(body, "preset");
    if (preset)
        options.preset = strings::toLower(strings::trim(*preset));
    options.cutReady = readBool(body, "cut_ready").value_or(false) || options.preset == "cut-ready";
    options.machinePreset = options.preset && isMachinePresetID(*options.preset);
    options.cut.closeOpenPaths = true;
    options.cut.simplifyTolerance = readNumber(body, "simplify_tolerance").value_or(0);
    options.cut.stripBackground = options.pipeline.stripBackground.value_or(false);
    options.cut.expandStrokes = readBool(body, "expand_strokes").value_or(false);
    options.cut.weldSameColor = readBool(body, "weld_same_color").value_or(false);
    options.cut.knockoutOverlaps = readBool(body, "knockout_overlaps").value_or(false);
    options.cut.normalizeViewbox = true;
    options.cut.outlineText = false;
    // The version is the CAD writer's to check.
    options.dxf = {readNumber(body, "dxf_physical_width"), readString(body, "dxf_units").value_or("mm"),
                   readString(body, "dxf_version").value_or("R12"),
                   readBool(body, "dxf_use_splines").value_or(false)};
    options.eps.cmyk = readBool(body, "eps_cmyk").value_or(options.preset == "screenprint_dtf");
    options.formats = requestedFormats(body);
    options.stem = requestedStem(body);
    options.retype = readBool(body, "retype").value_or(false);
    options.outlineText = readBool(body, "outline_text").value_or(false);
    return options;
}

struct Winner {
    std::string svg;
    std::string name;
    std::string modeUsed;
    NativeAccuracyMetrics metrics;
    bool fallbackUsed = false;
};

// A model winner that matched worse than asked gives way to the tracer, but only when the tracer
// scores strictly better overall.
Winner withFallback(Winner winner, const BatchItemOptions& options, const RGBAImage& source) {
    if (!options.autoFallback || !options.minSSIM || options.pipeline.mode == NativeTraceMode::facetor ||
        !(winner.metrics.ssim < *options.minSSIM))
        return winner;
    std::string traced =
        FerroxVecBridge::traceFacetor(source.pixels, source.width, source.height, 4, 6, 16, 2);
    const NativeAccuracyMetrics scored =
        Scoring::scoreSVG(traced, source, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
    if (!(scored.composite > winner.metrics.composite))
        return winner;
    return {std::move(traced), "facetor", "facetor", scored, true};
}

// The background choice went to the pipeline with the request; only a traced fallback still needs it.
std::string colourEdited(const std::string& svg, const BatchItemOptions& options, bool fallbackUsed) {
    const bool stripAfterFallback = options.pipeline.stripBackground && fallbackUsed;
    if (!options.palette && !options.maxColors && !options.monochrome && !stripAfterFallback)
        return svg;
    SVGEdit::SVGEdits edits;
    edits.stripBackground = options.pipeline.stripBackground;
    edits.targetPalette = options.palette;
    edits.maxColors = options.maxColors;
    edits.monochromeCurrentColor = options.monochrome;
    return SVGEdit::applySVGEdits(svg, edits);
}

BridgeArtifactPayload artifactPayload(const RenderedArtifact& artifact) {
    const std::string_view bytes(reinterpret_cast<const char*>(artifact.data.data()), artifact.data.size());
    if (artifact.isBinary)
        return {artifact.filename, "base64", Base64::encode(artifact.data)};
    return {artifact.filename, "utf8", fonts::toValidUtf8(bytes)};
}

HTTPUnaryResponse batchItem(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const RGBAImage source = loadOrigRGBA(body, imagePathAccess(call));
    const BatchItemOptions options = batchItemOptions(body);

    const auto start = std::chrono::steady_clock::now();
    const NativePipelineResult result = convert(call, source, options.pipeline);
    const Winner winner = withFallback({result.winner.svgText, result.winner.name,
                                        std::string(rawValue(result.mode)), result.winner.metrics},
                                       options, source);
    std::string svg = colourEdited(winner.svg, options, winner.fallbackUsed);
    if (options.retype)
        svg = NativeExporters::retypeSVG(svg, source).svgText;
    if (options.outlineText)
        svg = NativeExporters::outlineText(svg).svgText;
    if (options.machinePreset)
        svg = NativeExporters::applyPreset(svg, parsePresetSpec(body, *options.preset)).bundle.previewSvg;
    const std::vector<RenderedArtifact> artifacts = BatchArtifactRenderer::renderArtifacts(
        svg, options.stem, source.width, source.height, options.formats,
        options.machinePreset ? false : options.cutReady, options.cut, options.dxf, options.eps,
        /*includeRegMarks=*/true);

    BridgeBatchItemResponse response;
    for (const RenderedArtifact& artifact : artifacts)
        response.artifacts[std::string(BatchOutputFormats::rawValue(artifact.format))] =
            artifactPayload(artifact);
    response.svgText = std::move(svg);
    response.winnerName = winner.name;
    response.modeUsed = winner.modeUsed;
    response.fallbackUsed = winner.fallbackUsed;
    response.origWidth = result.geometry.origWidth;
    response.origHeight = result.geometry.origHeight;
    response.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    response.metrics = winner.metrics;
    return HTTPUnaryResponse::encodable(response);
}

}  // namespace

void addConversionRoutes(BridgeRouteTable& table) {
    table.add({"POST", "/bridge/convert", false, AccessCheck::bridge, RouteLane::heavy, bridgeConvert});
    table.add({"POST", "/bridge/batch-item", false, AccessCheck::bridge, RouteLane::heavy, batchItem});
}

}  // namespace qv::BridgeRoutes
