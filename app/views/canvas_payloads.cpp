#include "app/views/canvas_payloads.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace qv::app {

AssetsPayload makeAssetsPayload(const CanvasInputs& inputs, const std::string& encodedSvgB64) {
    return AssetsPayload{encodedSvgB64, inputs.origPngB64.value_or(""), inputs.diffPngB64.value_or(""),
                         std::max<std::int64_t>(1, inputs.origWidth), std::max<std::int64_t>(1, inputs.origHeight)};
}

ViewStatePayload makeViewStatePayload(const CanvasInputs& inputs) {
    return ViewStatePayload{rawValue(inputs.displayMode), rawValue(inputs.backdrop), inputs.fitToWindow,
                            inputs.zoomScale,             inputs.regionSelectMode,   inputs.pendingRegion,
                            inputs.isRetracingRegion};
}

void to_json(nlohmann::json& json, const AssetsPayload& payload) {
    json = {{"svgB64", payload.svgB64},
            {"origB64", payload.origB64},
            {"diffB64", payload.diffB64},
            {"width", payload.width},
            {"height", payload.height}};
}

void to_json(nlohmann::json& json, const ViewStatePayload& payload) {
    json = {{"mode", payload.mode},
            {"backdrop", payload.backdrop},
            {"fit", payload.fit},
            {"zoom", payload.zoom},
            {"regionSelect", payload.regionSelect},
            {"isRetracingRegion", payload.isRetracingRegion}};
    if (payload.pendingRegion)
        json["pendingRegion"] = *payload.pendingRegion;
}

}  // namespace qv::app
