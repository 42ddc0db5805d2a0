// Feeds arbitrary bytes through the two doors where JSON comes in from outside: a whole MCP
// session (line reader, JSON-RPC reading, routing, tool calls and the answers written), and the
// bridge's request reader with the JSON body reader and the option readers its routes use.
// Errors the readers are meant to raise may escape their calls; a crash, a hang or unbounded
// memory is a finding.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/mcp/mcp_session.h"
#include "services/bridge/http_request_reader.h"
#include "services/bridge/request_options.h"
#include "services/bridge/route_support.h"

namespace {

void serveAsMCP(const std::uint8_t* data, std::size_t size) {
    const int input = ::memfd_create("mcp-input", MFD_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (input < 0 || output < 0 || ::write(input, data, size) != ssize_t(size) || ::lseek(input, 0, SEEK_SET) != 0) {
        ::close(input);
        ::close(output);
        return;
    }
    // The tool answers with what it was given, so arguments are copied and written back.
    qv::MCPSession session({"Quorvel", "0.1.0", ""}, nlohmann::json::array({{{"name", "echo"}}}),
                           [](const std::string& name, const nlohmann::json& arguments) {
                               return qv::ToolCallResult{
                                   name + ":" + arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                   false};
                           });
    session.serve(input, output);
    ::close(input);
    ::close(output);
}

void readOptions(const nlohmann::json& body) {
    namespace routes = qv::BridgeRoutes;
    (void)qv::BridgeOptions::parseNormalizedBBox(body);
    (void)qv::BridgeOptions::readString(body, "svg_text");
    (void)qv::BridgeOptions::readStringArray(body, "hidden_layers");
    (void)routes::readIntArray(body, "revert_retype_indices");
    (void)routes::readIndexMap(body, "text_overrides");
    (void)routes::readStringMap(body, "color_overrides");
}

void readAsBridgeBody(const std::uint8_t* data, std::size_t size) {
    qv::ParsedHTTPRequest request;
    request.body.assign(data, data + size);
    try {
        readOptions(request.jsonObject());
    } catch (const qv::HTTPBridgeError&) {
    } catch (const std::runtime_error&) {
    }
}

void readAsBridgeRequest(const std::uint8_t* data, std::size_t size) {
    // In two pieces, as a receive would bring them.
    qv::HTTPRequestReader reader;
    const std::size_t half = size / 2;
    try {
        if (!reader.feed(reinterpret_cast<const char*>(data), half) &&
            !reader.feed(reinterpret_cast<const char*>(data) + half, size - half))
            reader.finishInput();
        readOptions(reader.take().jsonObject());
    } catch (const qv::HTTPBridgeError&) {
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    serveAsMCP(data, size);
    readAsBridgeBody(data, size);
    readAsBridgeRequest(data, size);
    return 0;
}
