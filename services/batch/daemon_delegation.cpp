/*
 * Delegates conversions to a local bridge over loopback HTTP: probeDaemon reads the bridge file
 * and checks its health route, bridgeServes decides whether that bridge fits the job,
 * dispatchViaDaemon posts one file, and deliveredArtifact decodes one format of the answer. The
 * probe turns every failure into an empty result, while the dispatch throws instead.
 */
#include "services/batch/daemon_delegation.h"

#include <chrono>

#include "services/batch/batch_runner_error.h"
#include "services/batch/loopback_http.h"
#include "services/discovery/bridge_device_label.h"
#include "engine/conversion/batch_item_body.h"
#include "base/strings/strings.h"

namespace qv::BatchRunner {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A bridge that cannot answer its health route this fast is busy or gone; the run converts
// in-process instead of waiting.
constexpr auto kProbeTimeout = 1500ms;
// One item may be a full model conversion with ten outputs.
constexpr auto kDispatchTimeout = 600s;
// A health answer is a few dozen bytes.
constexpr std::size_t kMaxHealthBytes = 64 * 1024;
// Ten outputs of a large image, base64-inflated, stay far below this.
constexpr std::size_t kMaxItemAnswerBytes = std::size_t(1) << 30;
constexpr std::int64_t kHighestPort = 65535;
constexpr const char* kDefaultPrecision = "q8";
// The two encodings a bridge writes its outputs in.
constexpr std::string_view kBase64Encoding = "base64";
constexpr std::string_view kTextEncoding = "utf8";

std::optional<std::string> bridgeAddress(const BridgeDiscoveryInfo& info) {
    // Ports outside 1..65535 (0, a negative value, or 70000) give no address, so the probe reports
    // no bridge and the dispatch throws.
    if (info.port < 1 || info.port > kHighestPort)
        return std::nullopt;
    return BridgeDiscovery::loopbackURL(info.port);
}

// Serialising a JSON string throws type_error when its bytes are not valid UTF-8. A dump that
// returns therefore marks the text as valid, and its output is discarded.
bool isValidUTF8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

template <typename T>
T memberOr(const Json& object, const char* key, bool (Json::*isType)() const noexcept, T fallback) {
    const auto it = object.find(key);
    return it != object.end() && ((*it).*isType)() ? it->get<T>() : fallback;
}

}  // namespace

std::optional<DaemonProbeStatus> probeDaemon(const std::filesystem::path& bridgeFileURL) {
    try {
        const auto info = BridgeDiscovery::readBridgeFile(bridgeFileURL);
        if (!info)
            return std::nullopt;
        const auto address = bridgeAddress(*info);
        if (!address)
            return std::nullopt;
        LoopbackHTTP::Request request;
        request.url = *address + "/health";
        request.timeout = kProbeTimeout;
        request.maxResponseBytes = kMaxHealthBytes;
        const LoopbackHTTP::Response response = LoopbackHTTP::send(request);
        if (response.status != 200)
            return std::nullopt;
        // Parsing without exceptions gives a discarded value on bad JSON, which fails is_object
        // and ends the probe with no status.
        const Json health = Json::parse(response.body, nullptr, false);
        if (!health.is_object())
            return std::nullopt;
        const auto status = health.find("status");
        if (status == health.end() || !status->is_string() || status->get<std::string>() != "ok")
            return std::nullopt;
        // Missing or wrongly typed fields fall back to defaults: model not loaded, precision q8,
        // and the default bridge device label.
        return DaemonProbeStatus{*info, memberOr(health, "model_loaded", &Json::is_boolean, false),
                                 memberOr(health, "precision", &Json::is_string, std::string(kDefaultPrecision)),
                                 memberOr(health, "device", &Json::is_string, std::string(kBridgeDeviceLabel))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool bridgeServes(const DaemonProbeStatus& status, const ConversionOptions& options) {
    // Facetor jobs accept any bridge. Other modes need a case-insensitive precision match, so a
    // bridge reporting "Q8" serves a job asking for "q8".
    return options.mode == NativeTraceMode::facetor ||
           strings::toLower(status.precision) == strings::toLower(options.precision);
}

Json batchItemRequestBody(const BatchDiscoveredFile& item, const BatchJobOptions& options) {
    return BatchItemBody::encode(item.inputURL, item.stem, options.conversion);
}

BridgeBatchItemResponse postBatchItem(const BridgeDiscoveryInfo& info, const std::string& body, std::stop_token stop) {
    const auto address = bridgeAddress(info);
    if (!address)
        throw BatchRunnerError::daemonError("Invalid daemon bridge URL.");
    LoopbackHTTP::Request request;
    request.method = "POST";
    request.url = *address + "/bridge/batch-item";
    request.headers.push_back("Content-Type: application/json");
    if (!info.token.empty())
        request.headers.push_back("X-Quorvel-Token: " + info.token);
    request.body = body;
    request.timeout = kDispatchTimeout;
    request.maxResponseBytes = kMaxItemAnswerBytes;
    request.stop = std::move(stop);

    const LoopbackHTTP::Response response = LoopbackHTTP::send(request);
    if (response.status != 200)
        throw BatchRunnerError::daemonError("Daemon batch request failed: " +
                                            (isValidUTF8(response.body) ? response.body : std::string("HTTP error")));
    // A 200 answer that is not valid JSON, or does not have the response's shape, throws from the
    // parse or the get.
    return Json::parse(response.body).get<BridgeBatchItemResponse>();
}

BridgeBatchItemResponse dispatchViaDaemon(const BridgeDiscoveryInfo& info, const BatchDiscoveredFile& item,
                                          const BatchJobOptions& options, std::stop_token stop) {
    return postBatchItem(info, batchItemRequestBody(item, options).dump(), std::move(stop));
}

std::optional<RenderedArtifact> deliveredArtifact(const BridgeBatchItemResponse& answer, BatchOutputFormat format,
                                                  const std::string& stem) {
    const auto it = answer.artifacts.find(std::string(BatchOutputFormats::rawValue(format)));
    // Only a format the bridge returned, in one of the two known encodings, is read; anything else
    // counts as not delivered.
    if (it == answer.artifacts.end() || (it->second.encoding != kBase64Encoding && it->second.encoding != kTextEncoding))
        return std::nullopt;
    auto bytes = it->second.decodedData();
    // An empty result from decodedData also counts as not delivered, not as an error.
    if (!bytes)
        return std::nullopt;
    return RenderedArtifact{format, BatchOutputFormats::filename(format, stem), std::move(*bytes),
                            BatchOutputFormats::isBinary(format)};
}

}  // namespace qv::BatchRunner
