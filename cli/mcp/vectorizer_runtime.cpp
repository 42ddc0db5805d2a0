/*
 * Builds the shared engine lazily and only once, with a client that finds a running bridge through
 * the default bridge file.
 */
#include "cli/mcp/vectorizer_runtime.h"

#include "services/batch/discovered_bridge_client.h"
#include "services/discovery/bridge_discovery.h"

namespace qv {

Engine& MCPVectorizerRuntime::engine() {
    std::call_once(creation_, [this] { engine_ = std::make_unique<Engine>(
            precision_, std::make_shared<DiscoveredBridgeClient>(BridgeDiscovery::defaultBridgeFileURL())); });
    return *engine_;
}

}  // namespace qv
