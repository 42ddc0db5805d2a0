#include "cli/mcp/bridge_item_client.h"

namespace qv::MCPTools {

std::optional<ImageConversion> convertThroughBridge(const ImageRequest&, model::MLXModelPrecision) {
    return std::nullopt;
}

}  // namespace qv::MCPTools
