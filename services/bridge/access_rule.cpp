/*
 * Implements the bridge's access checks. The Host header must name a loopback name with the bound
 * port. A token is compared in constant time and backs two levels of authorization: strict, and
 * bridge-wide with the design-tool exemption. CORS headers echo an origin only when it is the
 * design tool's or a loopback one.
 */
#include "services/bridge/access_rule.h"
#include "base/strings/strings.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qv {
namespace {

constexpr const char* kTokenHeader = "x-quorvel-token";
constexpr const char* kUnauthorized = "Invalid or missing X-Quorvel-Token.";

// Lengths are compared first because CRYPTO_memcmp reads token.size() bytes from both buffers. A
// shorter presented string would otherwise be read past its end.
bool sameSecret(const std::string& presented, const std::string& token) {
    return presented.size() == token.size() && CRYPTO_memcmp(presented.data(), token.data(), token.size()) == 0;
}

// Only the digit count is bounded, so "99999" passes even though it is above 65535.
bool isPortText(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isLoopbackOrigin(const std::string& origin) {
    for (std::string_view base : {"http://localhost", "http://127.0.0.1"}) {
        if (origin == base)
            return true;
        if (origin.size() > base.size() + 1 && origin.compare(0, base.size(), base) == 0 &&
            origin[base.size()] == ':' && isPortText(std::string_view(origin).substr(base.size() + 1)))
            return true;
    }
    return false;
}

}  // namespace

// The name is compared case-insensitively, but the port must match exactly. With port 8080,
// "LOCALHOST:8080" passes, while plain "localhost" or ":80" fails. An absent header also gets the
// 400.
void checkHost(const ParsedHTTPRequest& request, std::uint16_t port) {
    const auto host = request.header("host");
    const std::string suffix = ":" + std::to_string(port);
    if (host) {
        const std::string name = strings::toLower(*host);
        for (const char* loopback : {"127.0.0.1", "localhost", "[::1]"}) {
            if (name == loopback + suffix)
                return;
        }
    }
    throw HTTPBridgeError(400, "Host header must name this bridge: 127.0.0.1" + suffix + ".");
}

bool presentsToken(const ParsedHTTPRequest& request, const std::string& token) {
    const auto presented = request.header(kTokenHeader);
    // An empty server token makes this false before the header is looked at, so an empty header
    // can never match it.
    return !token.empty() && presented && sameSecret(*presented, token);
}

void authorizeStrict(const ParsedHTTPRequest& request, const AccessPolicy& policy) {
    // A policy with an empty token lets every request through.
    if (policy.token.empty() || presentsToken(request, policy.token))
        return;
    throw HTTPBridgeError(401, kUnauthorized);
}

void authorizeBridge(const ParsedHTTPRequest& request, const AccessPolicy& policy) {
    if (policy.token.empty() || presentsToken(request, policy.token))
        return;
    const auto origin = request.origin();
    // The origin must equal the configured one exactly. An empty configured origin never matches,
    // even a request whose Origin header is empty.
    if (policy.allowDesignTool && origin && !policy.designToolOrigin.empty() && *origin == policy.designToolOrigin)
        return;
    throw HTTPBridgeError(401, kUnauthorized);
}

HTTPHeaders corsHeaders(const std::optional<std::string>& origin, const std::string& designToolOrigin) {
    HTTPHeaders headers{{"Access-Control-Allow-Headers", "*"},
                        {"Access-Control-Allow-Methods", "*"},
                        {"Vary", "Origin"}};
    // Any other origin gets no Allow-Origin header at all, so a browser will not expose the answer
    // to that page.
    if (origin && ((!designToolOrigin.empty() && *origin == designToolOrigin) || isLoopbackOrigin(*origin)))
        headers["Access-Control-Allow-Origin"] = *origin;
    return headers;
}

}  // namespace qv
