/*
 * Helpers the bridge routes share: reading required and typed values from a request body, deciding
 * whether a file path may be read, finding a named stored job, and building previews. With a
 * source image the preview is scored against it and comes with a heat map and metrics; without one
 * it is just a rendering.
 */
#include "services/bridge/route_support.h"

#include <cctype>

#include "services/bridge/access_rule.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/response_payloads.h"
#include "engine/pipeline/scoring.h"
#include "base/strings/strings.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::BridgeRoutes {
namespace {

// Heat maps exaggerate differences this much, so small mismatches still show.
constexpr double kHeatmapAmplification = 4;

// Accepts an optional sign then 1 to 18 digits, so stoll cannot overflow: "+7" gives 7, "-3" gives
// -3, while "", "+" and "1a" give nothing.
std::optional<std::int64_t> parseIndexKey(const std::string& key) {
    std::size_t digits = key.empty() || (key[0] != '+' && key[0] != '-') ? 0 : 1;
    if (digits == key.size() || key.size() - digits > 18)
        return std::nullopt;
    for (std::size_t i = digits; i < key.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(key[i])))
            return std::nullopt;
    }
    return std::stoll(key);
}

}  // namespace

// A key that is absent and one the lenient rule cannot read both give a 400 with the caller's
// detail.
std::string requireString(const nlohmann::json& body, const std::string& key, const std::string& detail) {
    auto value = BridgeOptions::readString(body, key);
    if (!value)
        throw HTTPBridgeError(400, detail);
    return std::move(*value);
}

std::string trimmedLowerCased(std::string_view text) {
    return strings::toLower(strings::trim(text));
}

NativeTraceMode requireMode(const std::string& normalized) {
    const auto mode = nativeTraceModeFromRaw(normalized);
    if (!mode)
        throw HTTPBridgeError(400, "Unsupported mode: " + normalized);
    return *mode;
}

BridgeOptions::ImagePathAccess imagePathAccess(const BridgeRouteCall& call) {
    return presentsToken(call.request, call.server.bridgeToken()) ? BridgeOptions::ImagePathAccess::allowed
                                                                  : BridgeOptions::ImagePathAccess::refused;
}

// No job_id and a job_id naming no stored job both give nothing rather than an error.
std::optional<StoredJob> namedJob(const BridgeRouteCall& call, const nlohmann::json& body) {
    const auto jobID = BridgeOptions::readString(body, "job_id");
    return jobID ? call.server.getStoredJob(*jobID) : std::nullopt;
}

std::optional<std::map<std::string, std::string>> readStringMap(const nlohmann::json& body,
                                                                const std::string& key) {
    // One value that is not a string discards the whole map rather than just that entry.
    const auto found = body.find(key);
    if (found == body.end() || !found->is_object())
        return std::nullopt;
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : found->items()) {
        if (!value.is_string())
            return std::nullopt;
        values[name] = value.get<std::string>();
    }
    return values;
}

std::map<std::int64_t, std::string> readIndexMap(const nlohmann::json& body, const std::string& key) {
    std::map<std::int64_t, std::string> byIndex;
    // A missing or malformed map gives an empty result; keys that are not indices are skipped.
    // Example: {"2":"a","x":"b","-1":"c"} gives 2 to a and -1 to c. Keys come in sorted order, so
    // "7" overrides "+7".
    for (const auto& [name, value] :
         readStringMap(body, key).value_or(std::map<std::string, std::string>{})) {
        if (const auto index = parseIndexKey(name))
            byIndex[*index] = value;
    }
    return byIndex;
}

std::optional<std::vector<std::int64_t>> readIntArray(const nlohmann::json& body, const std::string& key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_array())
        return std::nullopt;
    std::vector<std::int64_t> values;
    for (const auto& element : *found) {
        // Each element is wrapped in a one-member object so the lenient integer reader decides
        // what counts; one element that fails rejects the whole array.
        const auto value = BridgeOptions::readInt(nlohmann::json{{"v", element}}, "v");
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

Preview previewAgainst(const std::string& svg, const std::optional<RGBAImage>& source) {
    // With no source, the SVG is rendered straight to at most the preview size, and the heat map
    // and metrics stay empty.
    if (!source) {
        const RenderedRGBA rendered =
            FerroxVecBridge::renderSVGRGBA(svg, kPreviewMaxDim, kPreviewMaxDim, std::nullopt,
                                           /*crispEdges=*/false);
        return {previewPNGBase64(RGBAImage{rendered.pixels, rendered.width, rendered.height}), {}, {}};
    }
    // The heat map compares the source with the rendering the score produced, with differences
    // amplified by kHeatmapAmplification.
    const Scoring::SVGScore score =
        Scoring::scoreSVG(svg, *source, Scoring::kEvalSize, Scoring::kAlphaWeight);
    const RGBAImage heatmap = Scoring::makeDiffHeatmap(*source, score.renderedRGBA, kHeatmapAmplification);
    return {previewPNGBase64(score.renderedRGBA), previewPNGBase64(heatmap), score.metrics};
}

HTTPUnaryResponse fileResponse(std::vector<std::uint8_t> bytes, const std::string& contentType) {
    return {200, contentType, std::move(bytes), {}};
}

}  // namespace qv::BridgeRoutes
