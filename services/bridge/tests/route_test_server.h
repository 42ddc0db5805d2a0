#pragma once
// A running test bridge with a token, converting with the tracer alone, and one call to it.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge_test_client.h"
#include "services/bridge/local_bridge_server.h"

namespace qv::test {

class RouteServer {
  public:
    explicit RouteServer(LocalBridgeServerConfig config = {}) : server_(withTracer(std::move(config))) {
        port_ = server_.start(0);
    }

    LocalBridgeServer& server() { return server_; }
    std::uint16_t port() const { return port_; }

    // With the real token unless told otherwise; a JSON body is sent compact.
    HTTPAnswer call(const std::string& method, const std::string& path,
                    const std::optional<nlohmann::json>& body = std::nullopt, bool withToken = true) {
        std::map<std::string, std::string> headers;
        if (withToken)
            headers["X-Quorvel-Token"] = server_.bridgeToken();
        return roundTrip(port_, httpRequest(method, path, port_, headers, body ? body->dump() : ""));
    }
    HTTPAnswer post(const std::string& path, const nlohmann::json& body, bool withToken = true) {
        return call("POST", path, body, withToken);
    }
    static std::string detail(const HTTPAnswer& answer) {
        return nlohmann::json::parse(answer.body).value("detail", "");
    }

  private:
    static LocalBridgeServerConfig withTracer(LocalBridgeServerConfig config) {
        if (!config.orchestrator)
            config.orchestrator = std::make_shared<NativePipelineOrchestrator>(nullptr, "q8");
        return config;
    }

    LocalBridgeServer server_;
    std::uint16_t port_ = 0;
};

}  // namespace qv::test
