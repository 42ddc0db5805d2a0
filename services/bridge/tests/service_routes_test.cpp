/*
 * Starts a RouteServer bridge on a free port for each case and checks the service routes over real
 * HTTP round trips. Status is open without a token; config, warmup and the model routes need it.
 * Model status and switching defer to providers set in LocalBridgeServerConfig and fall back to
 * fixed answers when none are set.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "route_test_server.h"

namespace qv {
namespace {

using test::RouteServer;

TEST(ServiceRoutesTest, StatusAnswersItsSevenKeysWithoutAToken) {
    RouteServer bridge;
    const auto status = bridge.call("GET", "/bridge/status", std::nullopt, /*withToken=*/false);
    ASSERT_EQ(status.status, 200);
    // "q8" comes from the tracer-only orchestrator that RouteServer installs, and no model is
    // loaded in it.
    EXPECT_EQ(nlohmann::json::parse(status.body), (nlohmann::json{{"status", "ok"},
                                                                  {"version", "1.0.0"},
                                                                  {"bridge_enabled", true},
                                                                  {"requires_token", true},
                                                                  {"allow_figma_loopback", false},
                                                                  {"precision", "q8"},
                                                                  {"model_loaded", false}}));

    LocalBridgeServerConfig open;
    // An empty token turns the token requirement off.
    open.token = "";
    RouteServer tokenless(std::move(open));
    const auto body =
        nlohmann::json::parse(tokenless.call("GET", "/bridge/status", std::nullopt, false).body);
    EXPECT_EQ(body["requires_token"], false);
}

TEST(ServiceRoutesTest, ConfigNeedsTheTokenAndABooleanAndChangesOnlyWhenGiven) {
    RouteServer bridge;
    EXPECT_EQ(bridge.post("/bridge/config", {{"allow_figma_loopback", true}}, /*withToken=*/false).status,
              401);
    // A missing key, the string "true" and the number 2 are all refused with the same detail.
    for (const nlohmann::json& body :
         {nlohmann::json::object(), nlohmann::json{{"allow_figma_loopback", "true"}},
          nlohmann::json{{"allow_figma_loopback", 2}}}) {
        const auto refused = bridge.post("/bridge/config", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(RouteServer::detail(refused), "Missing allow_figma_loopback boolean.");
    }
    EXPECT_FALSE(bridge.server().getAllowFigmaLoopback());
    // 1 is accepted as true, and the answer echoes the stored value in compact JSON.
    const auto set = bridge.post("/bridge/config", {{"allow_figma_loopback", 1}});
    EXPECT_EQ(set.body, "{\"allow_figma_loopback\":true}");
    EXPECT_TRUE(bridge.server().getAllowFigmaLoopback());
}

TEST(ServiceRoutesTest, WarmupWithoutADecoderIsAnErrorNotAFixedReady) {
    RouteServer bridge;
    // The orchestrator was built without a decoder, so warming up fails with 500 instead of
    // claiming ready.
    const auto answer = bridge.call("POST", "/warmup", std::nullopt);
    EXPECT_EQ(answer.status, 500);
    EXPECT_FALSE(RouteServer::detail(answer).empty());
    EXPECT_EQ(bridge.call("POST", "/warmup", std::nullopt, false).status, 401);
}

TEST(ServiceRoutesTest, ModelStatusComesFromTheOwnerOrTheEmptyDefault) {
    RouteServer plain;
    // Without a provider, the route answers fixed defaults with the active precision.
    EXPECT_EQ(nlohmann::json::parse(plain.call("GET", "/models/status").body),
              (nlohmann::json{{"active_precision", "q8"},
                              {"model_loaded", false},
                              {"free_disk_gb", 0.0},
                              {"models", nlohmann::json::array()}}));

    LocalBridgeServerConfig config;
    // The provider receives the active precision and the loaded flag, and its JSON becomes the
    // body unchanged.
    config.modelsStatusProvider = [](const std::string& precision, bool loaded) {
        return nlohmann::json{{"asked", precision}, {"loaded", loaded}};
    };
    RouteServer owned(std::move(config));
    EXPECT_EQ(owned.call("GET", "/models/status").body, "{\"asked\":\"q8\",\"loaded\":false}");
}

TEST(ServiceRoutesTest, SwitchChecksThePrecisionBeforeTheSwitchAndMapsItsFailures) {
    RouteServer withoutSwitch;
    // A whitespace-only precision is refused before any switch provider is consulted.
    const auto blank = withoutSwitch.post("/models/switch", {{"precision", "  "}});
    EXPECT_EQ(blank.status, 400);
    EXPECT_EQ(RouteServer::detail(blank), "Missing precision.");
    const auto unavailable = withoutSwitch.post("/models/switch", {{"precision", "q8"}});
    // Without a switch provider, the answer is 501, and the test pins the exact status line.
    EXPECT_EQ(unavailable.statusLine, "HTTP/1.1 501 Internal Server Error");
    EXPECT_EQ(RouteServer::detail(unavailable), "Precision switching unavailable.");

    std::string asked;
    LocalBridgeServerConfig config;
    config.modelsSwitchProvider = [&asked](const std::string& precision) {
        asked = precision;
        if (precision != "q8")
            throw std::runtime_error("Unsupported precision '" + precision + "'; expected 'q8' or 'bf16'.");
        return nlohmann::json{{"active_precision", "q8"}};
    };
    RouteServer bridge(std::move(config));
    // The precision is trimmed before it reaches the provider, as asked confirms below.
    EXPECT_EQ(bridge.post("/models/switch", {{"precision", " q8\n"}}).body, "{\"active_precision\":\"q8\"}");
    EXPECT_EQ(asked, "q8");
    // The provider's runtime_error becomes a 400 whose detail is the exception's message.
    const auto unknown = bridge.post("/models/switch", {{"precision", "fp4"}});
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(RouteServer::detail(unknown), "Unsupported precision 'fp4'; expected 'q8' or 'bf16'.");
}

}  // namespace
}  // namespace qv
