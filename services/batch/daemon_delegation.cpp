#include "services/batch/daemon_delegation.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "services/batch/batch_runner_error.h"
#include "services/batch/loopback_http.h"
#include "services/discovery/bridge_device_label.h"
#include "base/encoding/base64.h"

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

std::optional<std::string> bridgeAddress(const BridgeDiscoveryInfo& info) {
    if (info.port < 1 || info.port > kHighestPort)
        return std::nullopt;
    return BridgeDiscovery::loopbackURL(info.port);
}

std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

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
        const Json health = Json::parse(response.body, nullptr, false);
        if (!health.is_object())
            return std::nullopt;
        const auto status = health.find("status");
        if (status == health.end() || !status->is_string() || status->get<std::string>() != "ok")
            return std::nullopt;
        return DaemonProbeStatus{*info, memberOr(health, "model_loaded", &Json::is_boolean, false),
                                 memberOr(health, "precision", &Json::is_string, std::string(kDefaultPrecision)),
                                 memberOr(health, "device", &Json::is_string, std::string(kBridgeDeviceLabel))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json batchItemRequestBody(const BatchDiscoveredFile& item, const BatchJobOptions& options) {
    Json formats = Json::array();
    for (const BatchOutputFormat format : options.formats)
        formats.push_back(std::string(BatchOutputFormats::rawValue(format)));
    Json body{{"image_path", item.inputURL.string()},
              {"stem", item.stem},
              {"mode", std::string(rawValue(options.mode))},
              {"color_snap", options.colorSnap},
              {"max_tokens", options.maxTokens},
              {"auto_fallback", options.autoFallback},
              {"monochrome_current_color", options.monochromeCurrentColor},
              {"retype", options.retype},
              {"outline_text", options.outlineText},
              {"cut_ready", options.cutReady},
              {"expand_strokes", options.expandStrokes},
              {"weld_same_color", options.weldSameColor},
              {"knockout_overlaps", options.knockoutOverlaps},
              {"simplify_tolerance", options.simplifyTolerance},
              {"dxf_units", options.dxfOptions.units},
              {"dxf_version", options.dxfOptions.version},
              {"dxf_use_splines", options.dxfOptions.useSplines},
              {"eps_cmyk", options.epsOptions.cmyk},
              {"formats", formats}};
    if (const auto bytes = readBytes(item.inputURL))
        body["image_b64"] = Base64::encode(*bytes);
    if (options.stripBackground)
        body["strip_background"] = *options.stripBackground;
    if (options.minSSIM)
        body["min_ssim"] = *options.minSSIM;
    if (options.palette)
        body["palette"] = *options.palette;
    if (options.maxColors)
        body["max_colors"] = *options.maxColors;
    if (options.dxfOptions.physicalWidth)
        body["dxf_physical_width"] = *options.dxfOptions.physicalWidth;
    if (options.presetID && !options.presetID->empty()) {
        body["preset_id"] = *options.presetID;
        body["include_underbase"] = options.presetIncludeUnderbase;
        body["variant"] = options.presetVariant;
    }
    return body;
}

BridgeBatchItemResponse dispatchViaDaemon(const BridgeDiscoveryInfo& info, const BatchDiscoveredFile& item,
                                          const BatchJobOptions& options, std::stop_token stop) {
    const auto address = bridgeAddress(info);
    if (!address)
        throw BatchRunnerError::daemonError("Invalid daemon bridge URL.");
    LoopbackHTTP::Request request;
    request.method = "POST";
    request.url = *address + "/bridge/batch-item";
    request.headers.push_back("Content-Type: application/json");
    if (!info.token.empty())
        request.headers.push_back("X-Quorvel-Token: " + info.token);
    request.body = batchItemRequestBody(item, options).dump();
    request.timeout = kDispatchTimeout;
    request.maxResponseBytes = kMaxItemAnswerBytes;
    request.stop = std::move(stop);

    const LoopbackHTTP::Response response = LoopbackHTTP::send(request);
    if (response.status != 200)
        throw BatchRunnerError::daemonError("Daemon batch request failed: " +
                                            (isValidUTF8(response.body) ? response.body : std::string("HTTP error")));
    return Json::parse(response.body).get<BridgeBatchItemResponse>();
}

}  // namespace qv::BatchRunner
