#include "services/bridge/bridge_routes.h"

#include "services/bridge/local_bridge_server.h"

namespace qv::BridgeRoutes {
namespace {

// The stream ends itself once the pipeline sees the request; its entry stays until then.
HTTPUnaryResponse cancelJob(BridgeRouteCall& call) {
    if (call.server.cancelStreamedJob(call.jobID))
        return HTTPUnaryResponse::json({{"job_id", call.jobID}, {"cancelled", true}});
    return HTTPUnaryResponse::json({{"job_id", call.jobID}, {"cancelled", false}, {"reason", "not_active"}});
}

}  // namespace

void addJobRoutes(BridgeRouteTable& table) {
    table.add({"POST", "cancel", true, AccessCheck::bridge, RouteLane::light, cancelJob});
}

}  // namespace qv::BridgeRoutes
