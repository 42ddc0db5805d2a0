/*
 * Resolves a request to a route and its worker lane, and builds the 404 for requests no route
 * serves; laneFor goes through match, so both agree on the route.
 */
#include "services/bridge/route_table.h"

#include "services/bridge/request_options.h"

namespace qv {

std::optional<BridgeRouteTable::Match> BridgeRouteTable::match(const std::string& method,
                                                               const std::string& path) const {
    for (const BridgeRoute& route : routes_) {
        if (!route.isJobPath && route.method == method && route.path == path)
            return Match{&route, {}};
    }
    // This second pass makes an exact route win over any job path; job paths are tried in table
    // order, and the first whose action extractJobID accepts supplies the id.
    for (const BridgeRoute& route : routes_) {
        if (!route.isJobPath || route.method != method)
            continue;
        if (auto jobID = BridgeOptions::extractJobID(path, route.path))
            return Match{&route, std::move(*jobID)};
    }
    return std::nullopt;
}

RouteLane BridgeRouteTable::laneFor(const std::string& method, const std::string& path) const {
    const auto found = match(method, path);
    return found ? found->route->lane : RouteLane::light;
}

HTTPBridgeError routeNotFound(const ParsedHTTPRequest& request) {
    return HTTPBridgeError(404, "Route not found: " + request.method + " " + request.path);
}

}  // namespace qv
