/*
 * Turns the route answers into JSON through their record tables, and encodes previews as base64
 * PNGs at most kPreviewMaxDim on the longer side.
 */
#include "services/bridge/response_payloads.h"

#include <nlohmann/json.hpp>

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "base/json/record_codec.h"

namespace qv {

std::string previewPNGBase64(const RGBAImage& image) {
    return Base64::encode(ImageCodec::encodePNG(image, kPreviewMaxDim));
}

void RectAsList::write(nlohmann::json& json, const NormalizedRect& rect) {
    // An initializer list of plain numbers makes a JSON array in this order, not an object with
    // named keys.
    json = {rect.x, rect.y, rect.width, rect.height};
}

void to_json(nlohmann::json& j, const ApplySVGResponsePayload& payload) {
    RecordJSON::write(j, payload);
}

void to_json(nlohmann::json& j, const OutlineTextResponsePayload& payload) {
    RecordJSON::write(j, payload);
}

void to_json(nlohmann::json& j, const RetypeResponsePayload& payload) {
    RecordJSON::write(j, payload);
}

void to_json(nlohmann::json& j, const RegionRetraceResponsePayload& payload) {
    RecordJSON::write(j, payload);
}

}  // namespace qv
