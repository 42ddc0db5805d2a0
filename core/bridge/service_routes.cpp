#include "core/bridge/bridge_routes.h"

#include "core/bridge/local_bridge_server.h"

namespace qv::BridgeRoutes {
namespace {

// What the health answer names as the engine's device: this build decodes on the CPU.
constexpr const char* kDevice = "CPU (OpenBLAS) Native";

// The decoder's precision and load state are read without waiting behind a decode, so clients'
// short probes are answered while conversions run.
HTTPUnaryResponse health(BridgeRouteCall& call) {
    NativePipelineOrchestrator& orchestrator = call.server.orchestrator();
    const std::string precision = orchestrator.currentPrecision();
    const bool loaded = orchestrator.isModelLoaded();
    return HTTPUnaryResponse::json(
        {{"status", "ok"}, {"model_loaded", loaded}, {"precision", precision}, {"device", kDevice}});
}

}  // namespace

void addServiceRoutes(BridgeRouteTable& table) {
    table.add({"GET", "/health", false, AccessCheck::open, RouteLane::probe, health});
}

}  // namespace qv::BridgeRoutes
