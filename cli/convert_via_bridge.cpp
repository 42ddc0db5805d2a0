#include "cli/convert_via_bridge.h"

#include <chrono>

#include "services/batch/batch_records.h"
#include "services/batch/daemon_delegation.h"
#include "services/batch/loopback_http.h"
#include "base/encoding/base64.h"
#include "base/files/text_file.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {
namespace {

using namespace std::chrono_literals;

// A model conversion with its outputs can take minutes on a cold bridge.
constexpr auto kConvertTimeout = 600s;
// One output of a large image, base64-inflated, stays far below this.
constexpr std::size_t kMaxAnswerBytes = std::size_t(1) << 30;

bool precisionServes(const DaemonProbeStatus& status, const BridgeConvertJob& job) {
    return job.mode == NativeTraceMode::facetor || strings::toLower(status.precision) == job.precision;
}

}  // namespace

nlohmann::json bridgeConvertBody(const BridgeConvertJob& job) {
    nlohmann::json body{{"image_path", job.input.string()},
                        {"stem", job.stem},
                        {"mode", std::string(rawValue(job.mode))},
                        {"color_snap", job.colorSnap},
                        {"max_tokens", job.maxTokens},
                        {"auto_fallback", job.autoFallback},
                        {"monochrome_current_color", job.monochromeCurrentColor},
                        {"retype", job.retype},
                        {"outline_text", job.outlineText},
                        {"cut_ready", job.cutReady},
                        {"expand_strokes", job.expandStrokes},
                        {"weld_same_color", job.weldSameColor},
                        {"knockout_overlaps", job.knockoutOverlaps},
                        {"dxf_units", job.dxf.units},
                        {"dxf_version", job.dxf.version},
                        {"dxf_use_splines", job.dxf.useSplines},
                        {"eps_cmyk", job.epsCMYK},
                        {"formats", {std::string(BatchOutputFormats::rawValue(job.format))}}};
    try {
        const std::string bytes = Files::readTextFile(job.input);
        body["image_b64"] = Base64::encode({bytes.begin(), bytes.end()});
    } catch (const std::exception&) {
        // The bridge can still read the path.
    }
    if (job.stripBackground)
        body["strip_background"] = true;
    if (job.minSSIM)
        body["min_ssim"] = *job.minSSIM;
    if (job.palette)
        body["palette"] = *job.palette;
    if (job.maxColors)
        body["max_colors"] = *job.maxColors;
    if (job.dxf.physicalWidth)
        body["dxf_physical_width"] = *job.dxf.physicalWidth;
    if (job.presetID && !job.presetID->empty()) {
        body["preset_id"] = *job.presetID;
        body["include_underbase"] = job.includeUnderbase;
        body["variant"] = job.variant;
        if (job.dxf.physicalWidth) {
            body["units"] = job.dxf.units;
            body["physical_width"] = *job.dxf.physicalWidth;
        }
    }
    return body;
}

std::optional<BridgeConvertOutcome> convertThroughBridge(const BridgeConvertJob& job,
                                                         const std::filesystem::path& bridgeFile) {
    const auto status = BatchRunner::probeDaemon(bridgeFile);
    if (!status || !precisionServes(*status, job))
        return std::nullopt;
    // Built before anything is sent: a body JSON cannot carry ends the command, it is no give-up.
    const std::string body = bridgeConvertBody(job).dump();
    try {
        LoopbackHTTP::Request request;
        request.method = "POST";
        request.url = status->info.url + "/bridge/batch-item";
        request.headers.push_back("Content-Type: application/json");
        if (!status->info.token.empty())
            request.headers.push_back("X-Quorvel-Token: " + status->info.token);
        request.body = body;
        request.timeout = kConvertTimeout;
        request.maxResponseBytes = kMaxAnswerBytes;
        const LoopbackHTTP::Response response = LoopbackHTTP::send(request);
        if (response.status != 200)
            return std::nullopt;
        const auto answer = nlohmann::json::parse(response.body).get<BridgeBatchItemResponse>();
        const auto artifact = answer.artifacts.find(std::string(BatchOutputFormats::rawValue(job.format)));
        if (artifact == answer.artifacts.end())
            return std::nullopt;
        auto bytes = artifact->second.decodedData();
        if (!bytes)
            return std::nullopt;
        return BridgeConvertOutcome{std::move(*bytes), answer.winnerName, answer.metrics.ssim,
                                    answer.metrics.edgeIoU};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace qv::CLIActions
