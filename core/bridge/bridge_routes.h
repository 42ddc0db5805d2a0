#pragma once
// Each family of routes adds itself to the table; the server adds every family once.

#include "core/bridge/route_table.h"

namespace qv::BridgeRoutes {

// GET /health.
void addServiceRoutes(BridgeRouteTable& table);
// POST /jobs/<id>/cancel.
void addJobRoutes(BridgeRouteTable& table);

}  // namespace qv::BridgeRoutes
