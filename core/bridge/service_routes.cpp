#include "core/bridge/bridge_routes.h"

#include "core/bridge/discovery/bridge_device_label.h"
#include "core/bridge/local_bridge_server.h"

namespace qv::BridgeRoutes {
namespace {

// The decoder's precision and load state are read without waiting behind a decode, so clients'
// short probes are answered while conversions run.
HTTPUnaryResponse health(BridgeRouteCall& call) {
    NativePipelineOrchestrator& orchestrator = call.server.orchestrator();
    const std::string precision = orchestrator.currentPrecision();
    const bool loaded = orchestrator.isModelLoaded();
    return HTTPUnaryResponse::json(
        {{"status", "ok"}, {"model_loaded", loaded}, {"precision", precision}, {"device", std::string(kBridgeDeviceLabel)}});
}

}  // namespace

void addServiceRoutes(BridgeRouteTable& table) {
    table.add({"GET", "/health", false, AccessCheck::open, RouteLane::probe, health});
}

}  // namespace qv::BridgeRoutes
