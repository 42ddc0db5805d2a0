// Routes that work on SVG text the client already holds: edits, the fabrication audit, cut-ready
// preparation, text outlining and retyping, and re-tracing a region of a conversion.
#include "services/bridge/bridge_routes.h"

#include "services/bridge/local_bridge_server.h"
#include "services/bridge/request_options.h"
#include "services/bridge/response_payloads.h"
#include "services/bridge/route_support.h"
#include "engine/export/native_exporters.h"
#include "engine/pipeline/region_retracer.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"

namespace qv::BridgeRoutes {
namespace {

using namespace BridgeOptions;

// The 400 detail each route here gives when svg_text is absent or not a string.
constexpr const char* kMissingSVG = "Missing svg_text.";
// The margin a region re-trace crops beyond the box, as a fraction of the canvas.
constexpr double kDefaultBleedFraction = 0.02;

// Only a stored job supplies a source to compare against; without one, previewAgainst renders
// plainly at 512 x 512 with no diff or metrics.
std::optional<RGBAImage> sourceOf(const std::optional<StoredJob>& job) {
    return job ? std::optional(job->origRGBA) : std::nullopt;
}

// The stored job's pixels when "job_id" names one; else the image keys of the request.
RGBAImage sourceImage(const BridgeRouteCall& call, const nlohmann::json& body) {
    // A named job takes precedence over image keys in the body; an absent or evicted job falls
    // back to them, so a client may send both.
    if (auto job = namedJob(call, body))
        return std::move(job->origRGBA);
    // Reading an image path on this machine is allowed only when the client presented the real
    // token.
    return loadOrigRGBA(body, imagePathAccess(call));
}

// Every key is optional, and a missing or wrongly typed one leaves its edit unset or at its
// default: a color_overrides object with one non-string value is dropped whole, and text_overrides
// keeps "3" or "-1" but drops "a3".
SVGEdit::SVGEdits editsFrom(const nlohmann::json& body) {
    SVGEdit::SVGEdits edits;
    if (const auto hidden = readStringArray(body, "hidden_layers"))
        edits.hiddenLayers = {hidden->begin(), hidden->end()};
    edits.colorOverrides =
        readStringMap(body, "color_overrides").value_or(std::map<std::string, std::string>{});
    edits.textOverrides = readIndexMap(body, "text_overrides");
    edits.fontOverrides = readIndexMap(body, "font_overrides");
    edits.fontWeightOverrides = readIndexMap(body, "font_weight_overrides");
    // A single element that is not an integer discards the whole list.
    if (const auto reverted = readIntArray(body, "revert_retype_indices"))
        edits.revertRetypeIndices = {reverted->begin(), reverted->end()};
    // Left absent when not given, unlike the two flags below, which default to false.
    edits.stripBackground = readBool(body, "strip_background");
    edits.targetPalette = readStringArray(body, "target_palette");
    edits.maxColors = readInt(body, "max_colors");
    edits.monochromeCurrentColor = readBool(body, "monochrome_current_color").value_or(false);
    edits.useCSSVars = readBool(body, "use_css_vars").value_or(false);
    return edits;
}

HTTPUnaryResponse applyEdits(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    // Inspection and preview both work on the edited text, not on the text sent.
    std::string edited = SVGEdit::applySVGEdits(svg, editsFrom(body));
    SVGInspectionResult inspection = SVGEdit::inspectSVG(edited);
    // With a job named, the answer carries its diff and metrics; without one, those stay empty.
    Preview preview = previewAgainst(edited, sourceOf(namedJob(call, body)));
    return HTTPUnaryResponse::encodable(
        ApplySVGResponsePayload{std::move(edited), std::move(inspection), std::move(preview.renderedPngB64),
                                std::move(preview.diffPngB64), preview.metrics});
}

// Only the text is audited; no job or image is read.
HTTPUnaryResponse preflight(BridgeRouteCall& call) {
    const std::string svg = requireString(call.request.jsonObject(), "svg_text", kMissingSVG);
    return HTTPUnaryResponse::encodable(NativeExporters::analyzeFabrication(svg));
}

// Live text is always outlined: a cutter cannot follow it.
HTTPUnaryResponse cutReady(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    // Unless the body says otherwise, open paths are closed, the simplify tolerance is 0 and the
    // other four options are off.
    return HTTPUnaryResponse::encodable(NativeExporters::prepareCutReadySVG(
        svg, readBool(body, "close_open_paths").value_or(true),
        readNumber(body, "simplify_tolerance").value_or(0),
        readBool(body, "strip_background").value_or(false), readBool(body, "expand_strokes").value_or(false),
        readBool(body, "weld_same_color").value_or(false),
        readBool(body, "knockout_overlaps").value_or(false),
        /*outlineText=*/true));
}

HTTPUnaryResponse outlineText(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    TextOutlineResult outlined = NativeExporters::outlineText(svg);
    SVGInspectionResult inspection = SVGEdit::inspectSVG(outlined.svgText);
    // As with edits, only a named job makes the preview carry a diff and metrics.
    Preview preview = previewAgainst(outlined.svgText, sourceOf(namedJob(call, body)));
    return HTTPUnaryResponse::encodable(OutlineTextResponsePayload{
        std::move(outlined.svgText), outlined.outlinedTextCount, outlined.generatedPathCount,
        outlined.usedFerroxFallback, std::move(inspection), std::move(preview.renderedPngB64),
        std::move(preview.diffPngB64), preview.metrics});
}

HTTPUnaryResponse retype(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    // Unlike apply and outline, a source is always read here, from the job or the body.
    const RGBAImage source = sourceImage(call, body);
    // The decoded pixels count against the bridge's image budget until sourceHold is released when
    // the handler returns.
    const auto sourceHold = call.server.holdImageMemory(source.pixels.size());
    LocalRetypeResult retyped = NativeExporters::retypeSVG(svg, source);
    Preview preview = previewAgainst(retyped.svgText, source);
    // The diff and metrics are taken as present because previewAgainst always receives a source on
    // this route.
    return HTTPUnaryResponse::encodable(
        RetypeResponsePayload{std::move(retyped), std::move(preview.renderedPngB64),
                              std::move(*preview.diffPngB64), *preview.metrics});
}

// The group id is the re-tracer's to escape: it reaches the SVG only as an attribute value.
HTTPUnaryResponse retraceRegion(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    // parent_svg is used when it is a string, else svg_text; when neither is, the 400 names only
    // parent_svg.
    const auto parent =
        readString(body, "parent_svg") ? readString(body, "parent_svg") : readString(body, "svg_text");
    if (!parent)
        throw HTTPBridgeError(400, "Missing parent_svg.");
    const auto box = parseNormalizedBBox(body);
    if (!box)
        throw HTTPBridgeError(400, "Missing valid normalized bbox [x, y, w, h].");
    // A mode such as " Accurate\n" trims and lower-cases to "accurate"; an absent mode also means
    // accurate.
    const NativeTraceMode mode =
        requireMode(trimmedLowerCased(readString(body, "mode").value_or("accurate")));

    RegionRetraceRequest request;
    request.parentSVG = *parent;
    request.origRGBA = sourceImage(call, body);
    // Held for the whole re-trace, which reads the pixels until it returns.
    const auto sourceHold = call.server.holdImageMemory(request.origRGBA.pixels.size());
    request.bboxNorm = *box;
    request.mode = mode;
    // The bleed is a fraction of the canvas, so the default 0.02 on a 1000-pixel side adds 20
    // pixels around the box.
    request.bleedFraction = readNumber(body, "bleed_fraction").value_or(kDefaultBleedFraction);
    // Trimmed; an absent key gives an empty group id.
    request.groupID = std::string(strings::trim(readString(body, "group_id").value_or("")));
    request.colorSnap = readBool(body, "color_snap").value_or(true);
    // The server's stop token is handed on so that a stopping server can end the re-trace.
    RegionRetraceResult result =
        RegionRetracer::retraceRegion(request, call.server.orchestrator(), call.stop);

    RegionRetraceResponsePayload payload;
    payload.svgText = std::move(result.svgText);
    payload.groupID = std::move(result.groupID);
    payload.bbox = result.bboxNorm;
    payload.mode = result.modeUsed;
    payload.routeDecision = std::move(result.routeDecision);
    payload.inspection = std::move(result.inspection);
    // These images come from the re-tracer's own render and heat map, not from previewAgainst.
    payload.renderedPngB64 = previewPNGBase64(result.renderedRGBA);
    payload.diffPngB64 = previewPNGBase64(result.diffHeatmap);
    payload.metrics = result.metrics;
    payload.elapsedSeconds = result.elapsedSeconds;
    return HTTPUnaryResponse::encodable(payload);
}

}  // namespace

// All six routes use the bridge check, so either the token or the design tool's exemption admits
// them.
void addSVGRoutes(BridgeRouteTable& table) {
    table.add({"POST", "/svg/apply", false, AccessCheck::bridge, RouteLane::light, applyEdits});
    table.add({"POST", "/svg/preflight", false, AccessCheck::bridge, RouteLane::light, preflight});
    table.add({"POST", "/svg/cut-ready", false, AccessCheck::bridge, RouteLane::light, cutReady});
    table.add({"POST", "/svg/outline-text", false, AccessCheck::bridge, RouteLane::light, outlineText});
    // Both decode an image; the region also converts.
    table.add({"POST", "/svg/retype", false, AccessCheck::bridge, RouteLane::heavy, retype});
    table.add({"POST", "/convert/region", false, AccessCheck::bridge, RouteLane::heavy, retraceRegion});
}

}  // namespace qv::BridgeRoutes
