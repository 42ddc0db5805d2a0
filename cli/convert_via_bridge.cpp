/*
 * Sends one convert through a running bridge. It probes the daemon that the discovery file names
 * and checks its precision. Then it posts the image as a batch item over loopback HTTP and takes
 * out the artifact of the first requested format. Every failure, from the probe to decoding, comes
 * back as nullopt so that the caller converts in-process.
 */
#include "cli/convert_via_bridge.h"

#include <chrono>

#include "services/batch/batch_records.h"
#include "services/batch/daemon_delegation.h"
#include "services/batch/loopback_http.h"
#include "engine/conversion/batch_item_body.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {
namespace {

using namespace std::chrono_literals;

// A model conversion with its outputs can take minutes on a cold bridge.
constexpr auto kConvertTimeout = 600s;
// One output of a large image, base64-inflated, stays far below this.
constexpr std::size_t kMaxAnswerBytes = std::size_t(1) << 30;

// Facetor mode needs no model, so any precision serves. Otherwise the daemon's reported precision,
// lowercased, must equal the options' precision exactly; for example, a daemon reporting "Q8"
// serves options asking for "q8".
bool precisionServes(const DaemonProbeStatus& status, const ConversionOptions& options) {
    return options.mode == NativeTraceMode::facetor || strings::toLower(status.precision) == options.precision;
}

}  // namespace

std::optional<BridgeConvertOutcome> convertThroughBridge(const std::filesystem::path& input, const std::string& stem,
                                                         const ConversionOptions& options,
                                                         const std::filesystem::path& bridgeFile) {
    const auto status = BatchRunner::probeDaemon(bridgeFile);
    if (!status || !precisionServes(*status, options))
        return std::nullopt;
    // Built before anything is sent: a body JSON cannot carry ends the command, it is no give-up.
    const std::string body = BatchItemBody::encode(input, stem, options).dump();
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
        // A status other than 200 is a give-up, not an error.
        if (response.status != 200)
            return std::nullopt;
        const auto answer = nlohmann::json::parse(response.body).get<BridgeBatchItemResponse>();
        // Only the first entry of options.formats is looked up, by its raw name. The formats list
        // must therefore be non-empty when this is called.
        const auto artifact = answer.artifacts.find(std::string(BatchOutputFormats::rawValue(options.formats.front())));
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
