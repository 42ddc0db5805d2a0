#include "cli/mcp/vectorize_tools.h"

#include <stdexcept>

namespace qv::MCPTools {

ToolCallResult handleVectorizeBatch(const Arguments&, MCPVectorizerRuntime&, bool) {
    throw std::runtime_error("vectorize_batch is not wired yet.");
}

}  // namespace qv::MCPTools
