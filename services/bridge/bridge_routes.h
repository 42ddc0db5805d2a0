#pragma once
// Each family of routes adds itself to the table; the server adds every family once.

#include "services/bridge/route_table.h"

namespace qv::BridgeRoutes {

// GET /health, GET /bridge/status, POST /bridge/config, POST /warmup, GET /models/status and
// POST /models/switch.
void addServiceRoutes(BridgeRouteTable& table);
// POST /jobs/<id>/cancel.
void addJobRoutes(BridgeRouteTable& table);
// POST /bridge/convert and POST /bridge/batch-item.
void addConversionRoutes(BridgeRouteTable& table);
// POST /svg/apply, /svg/preflight, /svg/cut-ready, /svg/outline-text, /svg/retype and
// /convert/region.
void addSVGRoutes(BridgeRouteTable& table);
// POST /export/code, /export/png, /export/dxf, /export/eps, /export/separations.zip,
// /export/preset and /export/preset.zip, GET /presets and GET /jobs/<id>/timelapse.gif.
void addExportRoutes(BridgeRouteTable& table);

}  // namespace qv::BridgeRoutes
