/*
 * Builds the page's two payloads from the view's inputs and writes their JSON through the record
 * tables declared with them, so the keys come from those tables.
 */
#include "app/views/canvas_payloads.h"

#include <algorithm>

#include "base/json/record_codec.h"

namespace qv::app {

AssetsPayload makeAssetsPayload(const CanvasInputs& inputs, const std::string& encodedSvgB64) {
    // Example: a width of 0 or -5 is sent as 1, and a missing diff picture as an empty string.
    return AssetsPayload{encodedSvgB64, inputs.origPngB64.value_or(""), inputs.diffPngB64.value_or(""),
                         std::max<std::int64_t>(1, inputs.origWidth), std::max<std::int64_t>(1, inputs.origHeight)};
}

ViewStatePayload makeViewStatePayload(const CanvasInputs& inputs) {
    return ViewStatePayload{rawValue(inputs.displayMode), rawValue(inputs.backdrop), inputs.fitToWindow,
                            inputs.zoomScale,             inputs.regionSelectMode,   inputs.pendingRegion,
                            inputs.isRetracingRegion};
}

void to_json(nlohmann::json& json, const AssetsPayload& payload) {
    RecordJSON::write(json, payload);
}

void to_json(nlohmann::json& json, const ViewStatePayload& payload) {
    RecordJSON::write(json, payload);
}

}  // namespace qv::app
