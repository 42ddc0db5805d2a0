#pragma once
// The bridge's routes: each is a method and an exact path (or a job path /jobs/<id>/<action>),
// the access check it applies before anything else, the worker lane it runs on, and its handler.
// Routes only return an answer or throw; the connection handling sends it.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "services/bridge/http_message.h"
#include "services/bridge/worker_pool.h"

namespace qv {

class LocalBridgeServer;

enum class AccessCheck {
    open,    // health and status probes
    strict,  // the token alone
    bridge,  // the token, or the design tool's exemption
};

struct BridgeRouteCall {
    LocalBridgeServer& server;
    const ParsedHTTPRequest& request;
    std::string jobID;       // the <id> of a job path; empty for the other routes
    std::stop_token stop;    // triggered when the server stops
};

using BridgeRouteHandler = std::function<HTTPUnaryResponse(BridgeRouteCall&)>;

struct BridgeRoute {
    std::string method;
    std::string path;        // exact path, or the action of a job path
    bool isJobPath = false;  // "/jobs/<id>/<path>"
    AccessCheck check = AccessCheck::bridge;
    RouteLane lane = RouteLane::light;
    BridgeRouteHandler handler;
};

class BridgeRouteTable {
  public:
    void add(BridgeRoute route) { routes_.push_back(std::move(route)); }

    struct Match {
        const BridgeRoute* route;
        std::string jobID;
    };
    // Exact, case-sensitive method and path; exact routes before job paths. No match: nothing.
    std::optional<Match> match(const std::string& method, const std::string& path) const;
    // Where the request runs: its route's lane; requests no route serves answer at once.
    RouteLane laneFor(const std::string& method, const std::string& path) const;

  private:
    std::vector<BridgeRoute> routes_;
};

// The 404 every request gets that no route serves, also one whose path exists under another method.
HTTPBridgeError routeNotFound(const ParsedHTTPRequest& request);

}  // namespace qv
