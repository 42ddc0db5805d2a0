// The two routes that run a whole conversion on the server's warm pipeline and answer in one
// piece: the winner with its figures, or one batch item with its rendered output files.
#include "services/bridge/bridge_routes.h"

#include <chrono>

#include "engine/conversion/batch_item_body.h"
#include "engine/conversion/conversion_finishing.h"
#include "services/batch/batch_records.h"
#include "services/bridge/convert_transforms.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/request_options.h"
#include "services/bridge/route_support.h"
#include "base/encoding/base64.h"
#include "base/fonts/utf8_decoder.h"
#include "base/imaging/image_codec.h"
#include "base/svg/svg_edit.h"

namespace qv::BridgeRoutes {
namespace {

using namespace BridgeOptions;

// The four settings each conversion passes to the pipeline: accurate mode, colour snapping on and
// the default token limit unless asked otherwise, and background stripping left unset so the
// request can carry no choice at all.
struct PipelineOptions {
    NativeTraceMode mode = NativeTraceMode::accurate;
    bool colorSnap = true;
    std::optional<bool> stripBackground;
    std::int64_t maxTokens = kDefaultMaxTokens;
};

// The mode comes in already checked; "color_snap" defaults to true, "max_tokens" to
// kDefaultMaxTokens, and a missing "strip_background" stays empty rather than false.
PipelineOptions pipelineOptions(const nlohmann::json& body, NativeTraceMode mode) {
    return {mode, readBool(body, "color_snap").value_or(true), readBool(body, "strip_background"),
            readInt(body, "max_tokens").value_or(kDefaultMaxTokens)};
}

// The pipeline always gets PNG bytes, never a file location, whichever way the image came.
NativePipelineResult convert(BridgeRouteCall& call, const RGBAImage& source, const PipelineOptions& options) {
    // The source is encoded to PNG anew on every call, so both routes pay one encode per
    // conversion.
    const NativeTraceRequest request(ImageCodec::encodePNG(source), options.mode, options.colorSnap,
                                     options.stripBackground, options.maxTokens);
    // The default candidate specs are tried with the raw baseline also evaluated, and the call's
    // stop token goes along to the orchestrator.
    return call.server.orchestrator().run(request, defaultCandidateSpecs(), /*evalRawBaseline=*/true, {},
                                          call.stop);
}

// The inspection as its own JSON encoding writes it, so "layers" and "colors" carry its keys.
nlohmann::json inspectionObject(const std::string& svg) {
    return nlohmann::json(SVGEdit::inspectSVG(svg));
}

// Each candidate gets the same transforms as the winner, so its sizes, layers and colours describe
// the SVG it would answer, while "ssim" and "edge_iou" stay those of the untransformed candidate;
// "title" and "display_title" carry the same text.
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
    // The hold on the source's pixel bytes stays in scope until the route returns, so it covers
    // the whole conversion.
    const auto sourceHold = call.server.holdImageMemory(source.pixels.size());
    // A missing mode means "accurate"; the text is trimmed and lower-cased before it is checked,
    // so " Accurate " passes as "accurate".
    const NativeTraceMode mode =
        requireMode(trimmedLowerCased(readString(body, "mode").value_or("accurate")));
    const PipelineOptions options = pipelineOptions(body, mode);
    const bool monochrome = readBool(body, "monochrome_current_color").value_or(false);
    const bool includeCandidates = readBool(body, "include_candidates").value_or(false);

    // The conversion runs before any transform, so an unsupported preset is refused only after the
    // pipeline's work is done.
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
    // "route_decision" appears only when the pipeline reports one.
    if (result.routeDecision) {
        try {
            answer["route_decision"] = nlohmann::json(*result.routeDecision);
        } catch (const nlohmann::json::exception&) {
            // A decision that cannot be written is left out; the answer still goes.
        }
    }
    // Off by default: every candidate runs the transforms and an inspection of its own, so the
    // cost grows with the number of candidates.
    if (includeCandidates) {
        nlohmann::json candidates = nlohmann::json::array();
        for (const NativeCandidateEvaluation& candidate : result.candidates)
            candidates.push_back(candidateObject(candidate, body, monochrome));
        answer["candidates"] = std::move(candidates);
    }
    return HTTPUnaryResponse::json(answer);
}

// Binary artifacts go as base64 of their raw bytes; text ones go as UTF-8 made valid from the same
// bytes.
BridgeArtifactPayload artifactPayload(const RenderedArtifact& artifact) {
    const std::string_view bytes(reinterpret_cast<const char*>(artifact.data.data()), artifact.data.size());
    if (artifact.isBinary)
        return {artifact.filename, "base64", Base64::encode(artifact.data)};
    return {artifact.filename, "utf8", fonts::toValidUtf8(bytes)};
}

// Every option is read and checked before the conversion runs, so a bad mode or format costs no
// conversion.
BatchItemBody::Decoded batchItemOptions(const nlohmann::json& body) {
    // A body the decoder refuses becomes a 400 carrying the decoder's own message.
    try {
        return BatchItemBody::decode(body);
    } catch (const BatchItemBody::InvalidBody& refused) {
        throw HTTPBridgeError(400, refused.what());
    }
}

HTTPUnaryResponse batchItem(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const RGBAImage source = loadOrigRGBA(body, imagePathAccess(call));
    const auto sourceHold = call.server.holdImageMemory(source.pixels.size());
    const auto [stem, options] = batchItemOptions(body);

    // The clock starts after the image is loaded and the options decoded, so "elapsedSeconds"
    // covers the conversion and the finishing only.
    const auto start = std::chrono::steady_clock::now();
    const NativePipelineResult result = convert(
        call, source, {options.mode, options.colorSnap, options.stripBackground, options.maxTokens});
    // Finishing gets the winner's SVG, name, raw mode string and metrics, together with the
    // source, the stem and the decoded options.
    ConversionFinishing::FinishedConversion finished = ConversionFinishing::finish(
        {result.winner.svgText, result.winner.name, std::string(rawValue(result.mode)), result.winner.metrics}, source,
        stem, options);

    BridgeBatchItemResponse response;
    // Artifacts are keyed by their format's raw value; if two share a format, the later one
    // replaces the earlier.
    for (const RenderedArtifact& artifact : finished.artifacts)
        response.artifacts[std::string(BatchOutputFormats::rawValue(artifact.format))] =
            artifactPayload(artifact);
    response.svgText = std::move(finished.svg);
    response.winnerName = std::move(finished.winnerName);
    response.modeUsed = std::move(finished.modeUsed);
    // The SVG, winner, mode and metrics answered are the finished ones, which may differ from the
    // pipeline's winner when finishing falls back.
    response.fallbackUsed = finished.fallbackUsed;
    response.origWidth = result.geometry.origWidth;
    response.origHeight = result.geometry.origHeight;
    response.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    response.metrics = finished.metrics;
    return HTTPUnaryResponse::encodable(response);
}

}  // namespace

// Both conversion routes are POST, checked as bridge calls, and run in the heavy lane.
void addConversionRoutes(BridgeRouteTable& table) {
    table.add({"POST", "/bridge/convert", false, AccessCheck::bridge, RouteLane::heavy, bridgeConvert});
    table.add({"POST", "/bridge/batch-item", false, AccessCheck::bridge, RouteLane::heavy, batchItem});
}

}  // namespace qv::BridgeRoutes
