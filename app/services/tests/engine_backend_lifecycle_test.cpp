// The engine backend's bridge lifecycle on 127.0.0.1: start (another port when the preferred one
// is taken), restart and shutdown overtaking a start, the discovery file of a bridge that was
// there first, the design-tool loopback setting and the status built with and without a bridge.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/services/tests/backend_fixture.h"
#include "services/bridge/local_bridge_server.h"
#include "services/discovery/bridge_discovery.h"

namespace qv::app::testing {
namespace {

// Holds a loopback port for its lifetime, the default bridge port when it is free.
class HeldPort {
  public:
    // Tries the default bridge port first, then 0, for which the kernel picks a free port.
    // getsockname reads back the port actually bound. A failed attempt closes its socket before
    // the next one, and if both fail the constructor throws.
    HeldPort() {
        for (const std::uint16_t wanted : {StudioEngineBackend::kPreferredBridgePort, std::uint16_t(0)}) {
            socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(wanted);
            socklen_t length = sizeof address;
            if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(socket_, 1) == 0 &&
                ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
                port_ = ntohs(address.sin_port);
                return;
            }
            ::close(socket_);
        }
        throw std::runtime_error("no loopback port can be held");
    }
    // Closing the socket frees the port when the test ends.
    ~HeldPort() { ::close(socket_); }
    std::uint16_t port() const { return port_; }

  private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// A new backend has no port, token or URL. Its status reports the bridge off, precision "q8" and
// the loopback value kept even though no bridge runs.
TEST_F(BackendTest, AFreshBackendIsStoppedAndItsStatusSaysSoWithTheKeptLoopbackValue) {
    auto backend = makeBackend();
    EXPECT_EQ(backend->state(), EngineState::stopped());
    EXPECT_EQ(backend->bridgePort(), std::nullopt);
    EXPECT_EQ(backend->bridgeToken(), "");
    EXPECT_EQ(backend->baseURL(), std::nullopt);

    BridgeStatusDTO status = backend->bridgeStatus();
    EXPECT_FALSE(status.bridgeEnabled);
    EXPECT_FALSE(status.requiresToken);
    EXPECT_FALSE(status.allowFigmaLoopback);  // off until the user turns it on
    EXPECT_EQ(status.precision, "q8");
    EXPECT_TRUE(backend->setFigmaLoopback(true));
    EXPECT_TRUE(backend->bridgeStatus().allowFigmaLoopback);
    // With no listener, the live check fails with the offline message.
    EXPECT_EQ(failureOf(backend->testLiveBridgeHTTP()), "Local bridge listener is offline.");
}

TEST_F(BackendTest, APreferredPortThatIsTakenGivesAnotherAndTheBridgeAnswersOverHTTP) {
    const HeldPort held;
    NativeStudioEngineBackendConfig settings = config();
    settings.preferredBridgePort = held.port();
    auto backend = makeBackend(settings);
    int stateChanges = 0;
    QObject::connect(backend.get(), &StudioEngineBackend::stateChanged, [&] { ++stateChanges; });

    // The argument is the loopback value for this start. State becomes starting synchronously,
    // before any event is processed.
    backend->startIfNeeded(true);
    EXPECT_EQ(backend->state(), EngineState::starting());
    startReady(*backend);
    backend->startIfNeeded(false);  // running: nothing starts, the value waits for the next start

    ASSERT_TRUE(backend->bridgePort().has_value());
    EXPECT_NE(*backend->bridgePort(), held.port());
    EXPECT_EQ(backend->state(), EngineState::ready(false, "q8", false));
    // Exactly two changes: starting and then ready. The later call on a running backend adds none.
    EXPECT_EQ(stateChanges, 2);
    // The bridge token is 32 characters, and the discovery file must carry the same token and
    // port.
    EXPECT_EQ(backend->bridgeToken().size(), 32u);
    EXPECT_TRUE(listeningPortsOfThisProcess().count(*backend->bridgePort()));
    const std::optional<BridgeDiscoveryInfo> published = BridgeDiscovery::readBridgeFile(bridgeFile());
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->port, *backend->bridgePort());
    EXPECT_EQ(published->token, backend->bridgeToken());

    // The live bridge still reports the loopback value given to the start that brought it up, not
    // the value passed while it was running.
    const BridgeStatusDTO live = resultOf(backend->testLiveBridgeHTTP());
    EXPECT_EQ(live.status, "ok");
    EXPECT_TRUE(live.allowFigmaLoopback);
    EXPECT_TRUE(backend->bridgeStatus().allowFigmaLoopback);
    EXPECT_FALSE(backend->setFigmaLoopback(false));
}

TEST_F(BackendTest, ShutdownWhileStartingLeavesStoppedAndNoListener) {
    auto backend = makeBackend();
    backend->startIfNeeded(std::nullopt);
    // Shutdown overtakes the start. settle lets the start's worker finish, so the test can check
    // that it left no listener and no discovery file.
    backend->shutdown();
    settle(*backend);

    EXPECT_EQ(backend->state(), EngineState::stopped());
    EXPECT_EQ(backend->bridgePort(), std::nullopt);
    EXPECT_TRUE(listeningPortsOfThisProcess().empty());
    EXPECT_FALSE(std::filesystem::exists(bridgeFile()));
}

TEST_F(BackendTest, RestartThenShutdownInstallsNoBridge) {
    auto backend = makeBackend();
    startReady(*backend);
    const std::uint16_t first = *backend->bridgePort();

    // Restart clears the port and returns to starting synchronously; the shutdown that follows
    // overtakes the new start.
    backend->restart();
    EXPECT_EQ(backend->state(), EngineState::starting());
    EXPECT_EQ(backend->bridgePort(), std::nullopt);
    backend->shutdown();
    settle(*backend);

    EXPECT_EQ(backend->state(), EngineState::stopped());
    EXPECT_EQ(backend->bridgeToken(), "");
    EXPECT_FALSE(listeningPortsOfThisProcess().count(first));
    EXPECT_TRUE(listeningPortsOfThisProcess().empty());
    EXPECT_FALSE(std::filesystem::exists(bridgeFile()));
}

TEST_F(BackendTest, RestartStopsTheOldBridgeAndStartsAgainWithTheKeptLoopbackValue) {
    auto backend = makeBackend();
    backend->setFigmaLoopback(true);
    startReady(*backend);
    const std::string firstToken = backend->bridgeToken();

    // The new bridge gets a fresh token and keeps the loopback value. The old bridge's port is
    // closed, so only the new port listens.
    backend->restart();
    ASSERT_TRUE(processEventsUntil([&] { return backend->state().isReady(); }));
    EXPECT_NE(backend->bridgeToken(), firstToken);
    EXPECT_TRUE(backend->bridgeStatus().allowFigmaLoopback);
    EXPECT_EQ(listeningPortsOfThisProcess(), std::set<std::uint16_t>{*backend->bridgePort()});
}

TEST_F(BackendTest, ABridgePublishedFirstStaysFoundDuringAndAfterTheStudiosRun) {
    LocalBridgeServerConfig serveNative;
    // Another bridge publishes to the same discovery file first. The studio's bridge takes a
    // different port and leaves the file naming the other bridge, before and after its shutdown.
    serveNative.orchestrator = std::make_shared<NativePipelineOrchestrator>(nullptr, "q8");
    serveNative.bridgeFileURL = bridgeFile();
    LocalBridgeServer other(std::move(serveNative));
    const std::uint16_t otherPort = other.start(0);

    {
        auto backend = makeBackend();
        startReady(*backend);
        EXPECT_NE(*backend->bridgePort(), otherPort);
        EXPECT_EQ(BridgeDiscovery::readBridgeFile(bridgeFile())->token, other.bridgeToken());
        backend->shutdown();
        settle(*backend);
    }
    const std::optional<BridgeDiscoveryInfo> published = BridgeDiscovery::readBridgeFile(bridgeFile());
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->port, otherPort);
    EXPECT_EQ(published->token, other.bridgeToken());
    other.stop();
}

TEST_F(BackendTest, ABridgeThatCannotPublishIsAnErrorAndListensNowhere) {
    auto backend = makeBackend(unpublishableConfig());

    // The publish failure becomes an error state with the bridge prefix and no port. After settle,
    // nothing in this process listens.
    backend->startIfNeeded(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return backend->state().kind == EngineState::Kind::error; }));
    EXPECT_EQ(backend->state().message.rfind("Native engine bridge failed: ", 0), 0u) << backend->state().message;
    EXPECT_EQ(backend->bridgePort(), std::nullopt);
    settle(*backend);
    EXPECT_TRUE(listeningPortsOfThisProcess().empty());

    // Nothing read back ever claims the bridge is up.
    backend->updateModelLoaded(true, "q8");
    backend->syncRuntimeState();
    EXPECT_EQ(backend->state().kind, EngineState::Kind::error);
    EXPECT_EQ(resultOf(backend->modelsStatus()).activePrecision, "q8");
    EXPECT_EQ(backend->state().kind, EngineState::Kind::error);
}

}  // namespace
}  // namespace qv::app::testing
