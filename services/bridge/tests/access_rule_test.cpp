/*
 * Exercises the bridge's request gates in isolation: token authorization with and without the
 * design-tool origin exemption, the token check used for image paths, the Host check against the
 * bound port, and which origins the CORS headers echo. Each test builds a ParsedHTTPRequest by
 * hand and calls a gate directly, reading a thrown HTTPBridgeError as a refusal, so no server or
 * socket is involved.
 */
#include <gtest/gtest.h>

#include "services/bridge/access_rule.h"

namespace qv {
namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

// Every request is the same POST to a cancel route, so whether it passes depends on its headers
// alone.
ParsedHTTPRequest request(HTTPHeaders headers) {
    return ParsedHTTPRequest{"POST", "/jobs/x/cancel", std::move(headers), {}};
}

// Turns the throwing gates into a bool. Any refusal must be a 401 with the fixed token message,
// and any other status or detail fails the test even though false is returned. strict selects
// authorizeStrict, which the exemption test shows ignores the design-tool origin.
bool passes(const ParsedHTTPRequest& r, const AccessPolicy& policy, bool strict = false) {
    try {
        strict ? authorizeStrict(r, policy) : authorizeBridge(r, policy);
        return true;
    } catch (const HTTPBridgeError& error) {
        EXPECT_EQ(error.status, 401);
        EXPECT_EQ(error.detail(), "Invalid or missing X-Quorvel-Token.");
        return false;
    }
}

// The comparison is exact and case-sensitive. A token differing only in the letter case of its
// first half is refused, and so are one missing its first character, an empty value and no header
// at all. A policy whose token is empty admits a request with no header.
TEST(AccessRuleTest, OnlyTheExactTokenPasses) {
    const AccessPolicy policy{kToken, false};
    EXPECT_TRUE(passes(request({{"x-quorvel-token", kToken}}), policy));
    for (const std::string& wrong : {std::string("0123456789ABCDEF0123456789abcdef"), kToken.substr(1), std::string()})
        EXPECT_FALSE(passes(request({{"x-quorvel-token", wrong}}), policy)) << wrong;
    EXPECT_FALSE(passes(request({}), policy));
    EXPECT_TRUE(passes(request({}), AccessPolicy{"", false}));
}

// With the exemption on, the exact design-tool origin passes without a token through
// authorizeBridge but not through authorizeStrict. The literal null origin, the same origin with a
// trailing slash and a loopback dev origin are refused. The design-tool origin is also refused
// once the exemption is off.
TEST(AccessRuleTest, DesignToolExemptionAdmitsOnlyItsExactOriginAndNeverTheConfigurationRoute) {
    const AccessPolicy on{kToken, true};
    EXPECT_TRUE(passes(request({{"origin", kDesignToolOrigin}}), on));
    EXPECT_FALSE(passes(request({{"origin", kDesignToolOrigin}}), on, true));
    for (const std::string& origin : {std::string("null"), std::string(kDesignToolOrigin) + "/",
                                      std::string("http://localhost:3000")})
        EXPECT_FALSE(passes(request({{"origin", origin}}), on)) << origin;
    EXPECT_FALSE(passes(request({{"origin", kDesignToolOrigin}}), AccessPolicy{kToken, false}));
}

// presentsToken ignores the exemption, so the design-tool origin without a token fails. An empty
// header checked against an empty expected token also fails, so image paths need a nonempty token
// even where authorizeBridge would pass an empty-token policy.
TEST(AccessRuleTest, ImagePathsNeedTheRealToken) {
    EXPECT_TRUE(presentsToken(request({{"x-quorvel-token", kToken}}), kToken));
    EXPECT_FALSE(presentsToken(request({{"origin", kDesignToolOrigin}}), kToken));
    EXPECT_FALSE(presentsToken(request({{"x-quorvel-token", ""}}), ""));
}

// Host must name loopback with port 4000. The host name's letter case is ignored, and bracketed
// IPv6 loopback passes. A missing port, another port, a foreign host with or without the port, and
// no header at all each give 400.
TEST(AccessRuleTest, HostMustNameLoopbackWithTheBoundPort) {
    const struct {
        std::optional<std::string> host;
        bool served;
    } cases[] = {{"127.0.0.1:4000", true}, {"localhost:4000", true}, {"LocalHost:4000", true},
                 {"[::1]:4000", true},     {"127.0.0.1", false},     {"127.0.0.1:4001", false},
                 {"evil.example", false},  {"evil.example:4000", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        ParsedHTTPRequest r{"GET", "/health", {}, {}};
        if (c.host)
            r.headers["host"] = *c.host;
        // served starts true and becomes false only if checkHost throws, so a case expecting
        // refusal fails when checkHost returns normally.
        bool served = true;
        try {
            checkHost(r, 4000);
        } catch (const HTTPBridgeError& error) {
            EXPECT_EQ(error.status, 400);
            served = false;
        }
        EXPECT_EQ(served, c.served) << c.host.value_or("(none)");
    }
}

// Every answer sets Vary: Origin and allows all methods, whatever the origin. The allow-origin
// header appears only for an exact http loopback origin, with or without a port, or for the
// design-tool origin, and it echoes that origin byte for byte. Lookalike hosts, a path, https, an
// upper-case host, an empty port and an absent origin get no allow header.
TEST(AccessRuleTest, CORSEchoesOnlyExactLoopbackOriginsAndTheDesignTool) {
    const struct {
        std::optional<std::string> origin;
        bool echoed;
    } cases[] = {{"http://localhost", true},
                 {"http://localhost:5173", true},
                 {"http://127.0.0.1:8080", true},
                 {std::string(kDesignToolOrigin), true},
                 {"null", false},
                 {"http://localhost.evil.example", false},
                 {"http://localhost:80/path", false},
                 {"http://127.0.0.1.evil.example:80", false},
                 {"https://localhost:5173", false},
                 {"http://LOCALHOST:5173", false},
                 {"http://localhost:", false},
                 {std::nullopt, false}};
    for (const auto& c : cases) {
        const HTTPHeaders headers = corsHeaders(c.origin, kDesignToolOrigin);
        EXPECT_EQ(headers.at("Vary"), "Origin");
        EXPECT_EQ(headers.at("Access-Control-Allow-Methods"), "*");
        const auto allowed = headers.find("Access-Control-Allow-Origin");
        // ASSERT ends the test before allowed->second is read when an expected header is missing.
        ASSERT_EQ(allowed != headers.end(), c.echoed) << c.origin.value_or("(none)");
        if (c.echoed) {
            EXPECT_EQ(allowed->second, *c.origin);
        }
    }
}

}  // namespace
}  // namespace qv
