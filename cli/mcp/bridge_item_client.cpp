#include "cli/mcp/bridge_item_client.h"

#include <exception>
#include <filesystem>

#include "services/batch/batch_job_options.h"
#include "services/batch/daemon_delegation.h"
#include "base/fonts/utf8_decoder.h"
#include "base/strings/strings.h"

namespace qv::MCPTools {
namespace {
namespace fs = std::filesystem;

bool servesPrecision(const DaemonProbeStatus& status, const ImageRequest& request,
                     model::MLXModelPrecision precision) {
    return request.options.mode == NativeTraceMode::facetor || strings::toLower(status.precision) == model::rawValue(precision);
}

// The image as a one-file batch item whose settings are the tool's: the bridge converts it,
// applies currentColor and the preset, and answers the SVG alone.
BatchJobOptions itemOptions(const ImageRequest& request, model::MLXModelPrecision precision) {
    BatchJobOptions options;
    options.conversion = request.options;
    options.conversion.precision = model::rawValue(precision);
    return normalisedJobOptions(std::move(options));
}

BatchDiscoveredFile itemFile(const ImageRequest& request) {
    const fs::path image = fs::absolute(request.image);
    return {image, image.filename().string(), "", image.stem().string()};
}

// The SVG artifact when its bytes are UTF-8 text, else the answer's own SVG.
std::string answeredSVG(const BridgeBatchItemResponse& answer) {
    if (const auto svg = answer.artifacts.find("svg"); svg != answer.artifacts.end()) {
        if (const auto bytes = svg->second.decodedData()) {
            std::string text(bytes->begin(), bytes->end());
            if (fonts::toValidUtf8(text) == text)
                return text;
        }
    }
    return answer.svgText;
}

}  // namespace

std::optional<ImageConversion> convertThroughBridge(const ImageRequest& request, model::MLXModelPrecision precision) {
    try {
        const auto status = BatchRunner::probeDaemon(BridgeDiscovery::defaultBridgeFileURL());
        if (!status || !servesPrecision(*status, request, precision))
            return std::nullopt;
        const BridgeBatchItemResponse answer =
            BatchRunner::dispatchViaDaemon(status->info, itemFile(request), itemOptions(request, precision));
        return ImageConversion{answeredSVG(answer), answer.modeUsed, answer.winnerName, answer.metrics,
                               /*viaDaemon=*/true};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace qv::MCPTools
