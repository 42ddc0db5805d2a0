#include "services/bridge/response_payloads.h"

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"

namespace qv {
namespace {

template <typename Value>
void putOptional(nlohmann::json& j, const char* key, const std::optional<Value>& value) {
    if (value)
        j[key] = *value;
}

}  // namespace

std::string previewPNGBase64(const RGBAImage& image) {
    return Base64::encode(ImageCodec::encodePNG(image, kPreviewMaxDim));
}

void to_json(nlohmann::json& j, const ApplySVGResponsePayload& payload) {
    j = {{"svg_text", payload.svgText},
         {"inspection", payload.inspection},
         {"rendered_png_b64", payload.renderedPngB64}};
    putOptional(j, "diff_png_b64", payload.diffPngB64);
    putOptional(j, "metrics", payload.metrics);
}

void to_json(nlohmann::json& j, const OutlineTextResponsePayload& payload) {
    j = {{"svg_text", payload.svgText},
         {"outlined_text_count", payload.outlinedTextCount},
         {"generated_path_count", payload.generatedPathCount},
         {"used_ferrox_fallback", payload.usedFerroxFallback},
         {"inspection", payload.inspection},
         {"rendered_png_b64", payload.renderedPngB64}};
    putOptional(j, "diff_png_b64", payload.diffPngB64);
    putOptional(j, "metrics", payload.metrics);
}

void to_json(nlohmann::json& j, const RetypeResponsePayload& payload) {
    j = payload.retype;
    j["rendered_png_b64"] = payload.renderedPngB64;
    j["diff_png_b64"] = payload.diffPngB64;
    j["metrics"] = payload.metrics;
}

void to_json(nlohmann::json& j, const RegionRetraceResponsePayload& payload) {
    const NormalizedRect& box = payload.bbox;
    j = {{"svg_text", payload.svgText},
         {"group_id", payload.groupID},
         {"bbox", {box.x, box.y, box.width, box.height}},
         {"mode", payload.mode},
         {"inspection", payload.inspection},
         {"rendered_png_b64", payload.renderedPngB64},
         {"diff_png_b64", payload.diffPngB64},
         {"metrics", payload.metrics},
         {"elapsed_s", payload.elapsedSeconds}};
    putOptional(j, "route_decision", payload.routeDecision);
}

}  // namespace qv
