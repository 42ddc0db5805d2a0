// Routes that turn SVG text into deliverables (code, PNG, DXF, EPS, separations, preset bundles),
// list the presets, and give back a stored job's decoding timelapse.
#include "services/bridge/bridge_routes.h"

#include "services/bridge/convert_transforms.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/request_options.h"
#include "services/bridge/route_support.h"
#include "engine/export/native_exporters.h"
#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::BridgeRoutes {
namespace {

using namespace BridgeOptions;

constexpr const char* kMissingSVG = "Missing svg_text.";
// A PNG export holds its pixels several times over (render, copy, encoder), so its sides are
// bounded: 16,384 each, which caps a picture at 2^28 pixels (1 GiB of RGBA).
constexpr std::int64_t kMaxPNGSide = 16'384;
// Timelapse frames are scaled so their longer side is this, and shown this long each.
constexpr std::int64_t kTimelapseMaxDim = 640;
constexpr double kTimelapseFrameDelay = 0.14;

HTTPUnaryResponse exportCode(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const auto svg = readString(body, "svg_text");
    const auto format = readString(body, "format");
    if (!svg || !format)
        throw HTTPBridgeError(400, "Missing svg_text or format.");
    SVGCodeExportOptions options;
    options.iconGrid = readNumber(body, "icon_grid");
    options.iconPadding = readNumber(body, "icon_padding").value_or(2);
    options.currentColor = readBool(body, "current_color").value_or(false);
    options.forwardRef = readBool(body, "forward_ref").value_or(false);
    options.emSizing = readBool(body, "em_sizing").value_or(false);
    // The exporter reduces the name to one safe file-name component, so "filename" is never a path.
    return HTTPUnaryResponse::encodable(NativeExporters::exportCode(
        *svg, *format, readString(body, "name").value_or("TracedGraphic"), options));
}

// A side of 0 is the document's own size, which only the renderer knows: a one-pixel strip
// along that side reads it without drawing the whole picture.
std::int64_t sideToRender(const std::string& svg, std::int64_t requested, bool horizontal) {
    if (requested != 0)
        return requested;
    const RenderedRGBA strip = horizontal ? FerroxVecBridge::renderSVGRGBA(svg, 0, 1, std::nullopt, false)
                                          : FerroxVecBridge::renderSVGRGBA(svg, 1, 0, std::nullopt, false);
    return horizontal ? strip.width : strip.height;
}

void requirePNGSizeWithinLimits(std::int64_t width, std::int64_t height) {
    if (width > kMaxPNGSide || height > kMaxPNGSide) {
        throw HTTPBridgeError(400, "PNG size " + std::to_string(width) + "x" + std::to_string(height) +
                                       " is too large: at most " + std::to_string(kMaxPNGSide) +
                                       " pixels a side.");
    }
}

HTTPUnaryResponse exportPNG(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const auto svg = readString(body, "svg_text");
    const auto requestedWidth = readInt(body, "width"), requestedHeight = readInt(body, "height");
    if (!svg || !requestedWidth || !requestedHeight)
        throw HTTPBridgeError(400, "Missing svg_text, width, or height.");
    // Negative sides go to the renderer, which refuses them.
    std::int64_t width = *requestedWidth, height = *requestedHeight;
    if (width >= 0 && height >= 0) {
        requirePNGSizeWithinLimits(width, height);
        width = sideToRender(*svg, width, /*horizontal=*/true);
        height = sideToRender(*svg, height, /*horizontal=*/false);
        requirePNGSizeWithinLimits(width, height);
    }
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(
        *svg, width, height, readString(body, "background"), /*crispEdges=*/false);
    const RGBAImage image{std::move(rendered.pixels), rendered.width, rendered.height};
    return fileResponse(ImageCodec::encodePNG(image), "image/png");
}

HTTPUnaryResponse exportDXF(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    DXFExportOptions options;
    options.physicalWidth = readNumber(body, "physical_width");
    options.units = readString(body, "units").value_or("mm");
    options.version = readString(body, "version").value_or("R2000");
    options.useSplines = readBool(body, "use_splines").value_or(false);
    return fileResponse(NativeExporters::exportDXF(svg, options), "application/dxf");
}

HTTPUnaryResponse exportEPS(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    return fileResponse(
        NativeExporters::exportEPS(svg, EPSExportOptions{readBool(body, "cmyk").value_or(false)}),
        "application/postscript");
}

HTTPUnaryResponse exportSeparations(BridgeRouteCall& call) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    const bool marks = readBool(body, "include_registration_marks").value_or(true);
    return fileResponse(NativeExporters::exportColorSeparationsZIP(svg, marks), "application/zip");
}

HTTPUnaryResponse listPresets(BridgeRouteCall&) {
    return HTTPUnaryResponse::json(nlohmann::json(NativeExporters::listPresets()));
}

// The id goes to the library exactly as sent: it alone knows which ids exist.
PresetApplyResult appliedPreset(BridgeRouteCall& call, const std::string& defaultPreset) {
    const nlohmann::json body = call.request.jsonObject();
    const std::string svg = requireString(body, "svg_text", kMissingSVG);
    const auto named =
        readString(body, "preset_id") ? readString(body, "preset_id") : readString(body, "preset");
    return NativeExporters::applyPreset(svg, parsePresetSpec(body, named.value_or(defaultPreset)));
}

HTTPUnaryResponse exportPresetBundle(BridgeRouteCall& call) {
    return fileResponse(appliedPreset(call, "cricut_vinyl").rawBundleJSON, "application/json");
}

HTTPUnaryResponse exportPresetArchive(BridgeRouteCall& call) {
    return fileResponse(appliedPreset(call, "screenprint_dtf").zipData, "application/zip");
}

HTTPUnaryResponse timelapse(BridgeRouteCall& call) {
    const auto job = call.server.getStoredJob(call.jobID);
    if (!job)
        throw HTTPBridgeError(404, "Job not found or expired.");
    if (job->timelapseSVGs.empty())
        throw HTTPBridgeError(400, "No timelapse frames recorded for job.");
    return fileResponse(
        NativeExporters::buildTimelapseGIF(job->timelapseSVGs, job->origWidth, job->origHeight,
                                           kTimelapseMaxDim, kTimelapseFrameDelay),
        "image/gif");
}

}  // namespace

void addExportRoutes(BridgeRouteTable& table) {
    table.add({"POST", "/export/code", false, AccessCheck::bridge, RouteLane::light, exportCode});
    // Rendering a large picture takes a core's worth of work.
    table.add({"POST", "/export/png", false, AccessCheck::bridge, RouteLane::heavy, exportPNG});
    table.add({"POST", "/export/dxf", false, AccessCheck::bridge, RouteLane::light, exportDXF});
    table.add({"POST", "/export/eps", false, AccessCheck::bridge, RouteLane::light, exportEPS});
    table.add(
        {"POST", "/export/separations.zip", false, AccessCheck::bridge, RouteLane::light, exportSeparations});
    table.add({"GET", "/presets", false, AccessCheck::bridge, RouteLane::light, listPresets});
    table.add({"POST", "/export/preset", false, AccessCheck::bridge, RouteLane::light, exportPresetBundle});
    table.add(
        {"POST", "/export/preset.zip", false, AccessCheck::bridge, RouteLane::light, exportPresetArchive});
    table.add({"GET", "timelapse.gif", true, AccessCheck::bridge, RouteLane::heavy, timelapse});
}

}  // namespace qv::BridgeRoutes
