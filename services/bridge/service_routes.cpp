#include "services/bridge/bridge_routes.h"

#include "services/discovery/bridge_device_label.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/request_options.h"
#include "services/bridge/route_support.h"
#include "base/strings/strings.h"

namespace qv::BridgeRoutes {
namespace {

// The bridge protocol's version, as the discovery record names it.
constexpr const char* kBridgeVersion = "1.0.0";

// The decoder's precision and load state are read without waiting behind a decode, so clients'
// short probes are answered while conversions run.
HTTPUnaryResponse health(BridgeRouteCall& call) {
    NativePipelineOrchestrator& orchestrator = call.server.orchestrator();
    const std::string precision = orchestrator.currentPrecision();
    const bool loaded = orchestrator.isModelLoaded();
    return HTTPUnaryResponse::json({{"status", "ok"},
                                    {"model_loaded", loaded},
                                    {"precision", precision},
                                    {"device", std::string(kBridgeDeviceLabel)}});
}

HTTPUnaryResponse bridgeStatus(BridgeRouteCall& call) {
    NativePipelineOrchestrator& orchestrator = call.server.orchestrator();
    const std::string precision = orchestrator.currentPrecision();
    const bool loaded = orchestrator.isModelLoaded();
    return HTTPUnaryResponse::json({{"status", "ok"},
                                    {"version", kBridgeVersion},
                                    {"bridge_enabled", true},
                                    {"requires_token", !call.server.bridgeToken().empty()},
                                    {"allow_figma_loopback", call.server.getAllowFigmaLoopback()},
                                    {"precision", precision},
                                    {"model_loaded", loaded}});
}

// Lives in the server only: the owner's own setting is not written back.
HTTPUnaryResponse bridgeConfig(BridgeRouteCall& call) {
    const auto allow = BridgeOptions::readBool(call.request.jsonObject(), "allow_figma_loopback");
    if (!allow)
        throw HTTPBridgeError(400, "Missing allow_figma_loopback boolean.");
    call.server.setAllowFigmaLoopback(*allow);
    return HTTPUnaryResponse::json({{"allow_figma_loopback", call.server.getAllowFigmaLoopback()}});
}

// Reports the load state the warm-up left, so a client can tell a decoder that did not load.
HTTPUnaryResponse warmup(BridgeRouteCall& call) {
    NativePipelineOrchestrator& orchestrator = call.server.orchestrator();
    orchestrator.warmup(call.stop);
    return HTTPUnaryResponse::json({{"status", "ready"},
                                    {"model_loaded", orchestrator.isModelLoaded()},
                                    {"precision", orchestrator.currentPrecision()}});
}

HTTPUnaryResponse modelsStatus(BridgeRouteCall& call) {
    NativePipelineOrchestrator& orchestrator = call.server.orchestrator();
    const std::string precision = orchestrator.currentPrecision();
    const bool loaded = orchestrator.isModelLoaded();
    return HTTPUnaryResponse::json(call.server.modelsStatus(precision, loaded));
}

// A missing precision is reported before a missing switch; the switch's own failures are the
// client's bad input.
HTTPUnaryResponse modelsSwitch(BridgeRouteCall& call) {
    const auto raw = BridgeOptions::readString(call.request.jsonObject(), "precision");
    const std::string precision = raw ? std::string(strings::trim(*raw)) : std::string();
    if (precision.empty())
        throw HTTPBridgeError(400, "Missing precision.");
    const BridgeModelsSwitchProvider& switchPrecision = call.server.modelsSwitchProvider();
    if (!switchPrecision)
        throw HTTPBridgeError(501, "Precision switching unavailable.");
    try {
        return HTTPUnaryResponse::json(switchPrecision(precision));
    } catch (const HTTPBridgeError&) {
        throw;
    } catch (const std::exception& error) {
        throw HTTPBridgeError(400, error.what());
    }
}

}  // namespace

void addServiceRoutes(BridgeRouteTable& table) {
    table.add({"GET", "/health", false, AccessCheck::open, RouteLane::probe, health});
    table.add({"GET", "/bridge/status", false, AccessCheck::open, RouteLane::probe, bridgeStatus});
    table.add({"POST", "/bridge/config", false, AccessCheck::strict, RouteLane::light, bridgeConfig});
    // Loading a checkpoint takes long and a core's worth of work.
    table.add({"POST", "/warmup", false, AccessCheck::bridge, RouteLane::heavy, warmup});
    table.add({"GET", "/models/status", false, AccessCheck::bridge, RouteLane::light, modelsStatus});
    table.add({"POST", "/models/switch", false, AccessCheck::bridge, RouteLane::light, modelsSwitch});
}

}  // namespace qv::BridgeRoutes
