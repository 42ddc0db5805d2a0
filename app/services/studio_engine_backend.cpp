/*
 * Derives the bridge's loopback URL from its current port; with no port there is no URL.
 */
#include "app/services/studio_engine_backend.h"

#include "services/discovery/bridge_discovery.h"

namespace qv::app {

std::optional<std::string> StudioEngineBackend::baseURL() const {
    const std::optional<std::uint16_t> port = bridgePort();
    if (!port)
        return std::nullopt;
    return BridgeDiscovery::loopbackURL(*port);
}

}  // namespace qv::app
