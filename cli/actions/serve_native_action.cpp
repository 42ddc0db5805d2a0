// serve-native: the bridge without the app, around a model actor of its own, until SIGINT or
// SIGTERM stops it; stopping removes the discovery file the bridge wrote.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "cli/cli_actions.h"
#include "cli/option_parsing.h"
#include "cli/resource_location.h"
#include "services/discovery/bridge_discovery.h"
#include "services/bridge/local_bridge_server.h"
#include "engine/root/engine.h"

namespace qv::CLIActions {
namespace {

// The signal handler's only work is one byte into this pipe, which is safe in a handler; the
// command waits on the other end.
int gStopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    const char byte = 1;
    (void)!::write(gStopPipe[1], &byte, 1);
}

// Catches SIGINT and SIGTERM for as long as it lives, whichever thread they reach.
class StopSignals {
  public:
    StopSignals() {
        if (::pipe2(gStopPipe, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "Could not create the stop signal pipe");
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInterrupt_);
        ::sigaction(SIGTERM, &action, &previousTerminate_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &previousInterrupt_, nullptr);
        ::sigaction(SIGTERM, &previousTerminate_, nullptr);
        ::close(gStopPipe[0]);
        ::close(gStopPipe[1]);
        gStopPipe[0] = gStopPipe[1] = -1;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    void waitForOne() const {
        char byte;
        while (::read(gStopPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }

  private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

}  // namespace

void runServeNative(uint16_t port, bool useToken, const std::string& precisionRaw) {
    (void)locateResourceBundle();
    const std::string precision = parsePrecision(precisionRaw);
    const StopSignals stopSignals;

    // Nothing loads here: the warm-up route or the first model conversion loads the checkpoint.
    const Engine engine(*model::precisionFromRawValue(precision));
    LocalBridgeServerConfig config;
    config.orchestrator = engine.orchestrator();
    if (!useToken) {
        config.token = "";
        std::fputs(
            "Warning: the bridge runs without a token: every program of this machine may use it. "
            "Requests must still name this bridge as their host, and only loopback pages may read "
            "its answers.\n",
            stderr);
    }
    config.bridgeFileURL = BridgeDiscovery::defaultBridgeFileURL();
    config.modelsStatusProvider = engine.modelsStatusProvider();
    config.modelsSwitchProvider = engine.modelsSwitchProvider();
    // A token holder may turn the design tool's exemption on through /bridge/config.
    config.initialAllowFigmaLoopback = false;
    LocalBridgeServer server(std::move(config));

    const std::uint16_t bound = server.start(port);
    // The token itself is never printed: clients read it from the discovery file.
    const std::string tokenNote = server.bridgeToken().empty()
                                      ? "<none>"
                                      : "<in " + BridgeDiscovery::defaultBridgeFileURL().string() + ">";
    std::printf("Quorvel Native LocalBridgeServer listening on http://127.0.0.1:%u precision=%s token=%s\n",
                unsigned(bound), precision.c_str(), tokenNote.c_str());
    std::fflush(stdout);

    stopSignals.waitForOne();
    server.stop();
}

}  // namespace qv::CLIActions
