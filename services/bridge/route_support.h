#pragma once
// What the route families share beyond the option reading rule: keys a route cannot do without,
// the access a request has to files on this machine, a job the request names, and the preview a
// route answers with (compared with the job's source when there is one).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/bridge/http_message.h"
#include "services/bridge/job_store.h"
#include "services/bridge/request_options.h"
#include "services/bridge/route_table.h"
#include "engine/pipeline/native_engine_protocol.h"

namespace qv::BridgeRoutes {

// A string key the route needs; absent or of another type throws HTTPBridgeError 400 `detail`.
std::string requireString(const nlohmann::json& body, const std::string& key, const std::string& detail);

// White space and line ends trimmed at both ends, ASCII letters lower-cased.
std::string trimmedLowerCased(std::string_view text);
// The mode a route converts in; anything but the four raw values throws 400 "Unsupported mode: ".
NativeTraceMode requireMode(const std::string& normalized);

// Only a client that presented the real token may have the bridge read a file of this machine.
BridgeOptions::ImagePathAccess imagePathAccess(const BridgeRouteCall& call);

// The stored job "job_id" names; nothing when the key is absent, not a string, or no such job is
// kept (an evicted job is no error).
std::optional<StoredJob> namedJob(const BridgeRouteCall& call, const nlohmann::json& body);

// An object of string values; absent when it is not an object or any value is not a string.
std::optional<std::map<std::string, std::string>> readStringMap(const nlohmann::json& body,
                                                                const std::string& key);
// The same object keyed by text node index: keys are decimal integers with an optional sign and
// nothing else; entries under any other key are dropped.
std::map<std::int64_t, std::string> readIndexMap(const nlohmann::json& body, const std::string& key);
// An array whose every element reads as an integer.
std::optional<std::vector<std::int64_t>> readIntArray(const nlohmann::json& body, const std::string& key);

struct Preview {
    std::string renderedPngB64;
    std::optional<std::string> diffPngB64;
    std::optional<NativeAccuracyMetrics> metrics;
};
// Scored against the source, with the heat map, when there is one; else rendered at 512 x 512
// on transparent with anti-aliased edges. The images travel as previews (previewPNGBase64).
Preview previewAgainst(const std::string& svg, const std::optional<RGBAImage>& source);

// A file body: status 200, its content type, no file-name header (the client names the file).
HTTPUnaryResponse fileResponse(std::vector<std::uint8_t> bytes, const std::string& contentType);

}  // namespace qv::BridgeRoutes
