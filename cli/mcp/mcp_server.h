#pragma once
// The MCP server over this process's standard input and output: serves the six tools until the
// client closes standard input. From the moment it starts, descriptor 1 points at standard error
// and only protocol messages reach the original standard output.

#include "model/config/model_precision.h"

namespace qv::MCPServer {

// Throws only when the server cannot start on the standard descriptors (after writing
// "Quorvel MCP server error: ..." to standard error).
void serveStandardIO(model::MLXModelPrecision precision, bool noDaemon);

}  // namespace qv::MCPServer
