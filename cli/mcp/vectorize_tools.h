#pragma once
// The two tools that convert raster images: vectorize_image (one file, answered with the SVG and
// its scores) and vectorize_batch (a folder, answered with the run's manifest). Both prefer a
// running bridge of the same precision, whose model is warm, unless the server was started with
// --no-daemon; every failure of the bridge road falls back to converting here, silently.

#include "cli/mcp/tool_arguments.h"
#include "cli/mcp/tool_result.h"
#include "cli/mcp/vectorizer_runtime.h"

namespace qv::MCPTools {

ToolCallResult handleVectorizeImage(const Arguments& args, MCPVectorizerRuntime& runtime, bool noDaemon);
ToolCallResult handleVectorizeBatch(const Arguments& args, MCPVectorizerRuntime& runtime, bool noDaemon);

}  // namespace qv::MCPTools
