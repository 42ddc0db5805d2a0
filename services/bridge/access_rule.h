#pragma once
// Who may talk to the bridge: the Host a request names, the token it presents, the design tool's
// exemption, and the CORS headers that tell a browser which pages may read an answer.

#include <cstdint>
#include <optional>
#include <string>

#include "services/bridge/http_message.h"

namespace qv {

// The design tool's web origin. Its plug-in pages run sandboxed and send the Origin "null",
// which any sandboxed page can send too, so only this exact origin earns the exemption.
inline constexpr const char* kDesignToolOrigin = "https://www.figma.com";

struct AccessPolicy {
    std::string token;                 // empty: a bridge that checks no token
    bool allowDesignTool = false;      // the design tool's origin passes without the token
    std::string designToolOrigin = kDesignToolOrigin;
};

// A browser page elsewhere can reach 127.0.0.1 through a host name it controls (DNS rebinding);
// such requests name that host, so only the loopback names with the bound port are served.
// Throws HTTPBridgeError 400.
void checkHost(const ParsedHTTPRequest& request, std::uint16_t port);

// The request carries the server's real token (constant-time comparison). False on a server
// without a token: there is no token to carry.
bool presentsToken(const ParsedHTTPRequest& request, const std::string& token);

// The check of every route but the open ones: the token, or the design tool's exemption.
void authorizeBridge(const ParsedHTTPRequest& request, const AccessPolicy& policy);
// The check of the configuration route: the token alone.
void authorizeStrict(const ParsedHTTPRequest& request, const AccessPolicy& policy);

// "Vary: Origin", open methods and headers, and Access-Control-Allow-Origin only for the design
// tool's origin or an exact loopback origin ("http://localhost" or "http://127.0.0.1", any port):
// never "*" or "null", so no other page can read what the bridge answers.
HTTPHeaders corsHeaders(const std::optional<std::string>& origin, const std::string& designToolOrigin);

}  // namespace qv
