#include <CLI/CLI.hpp>

#include "cli/cli_actions.h"
#include "cli/mcp/mcp_server.h"
#include "model/config/model_precision.h"

namespace qv::CLIActions {

void runMCP(const MCPCommand& command) {
    // Checked before anything starts: a rejected value is a rejected command line (exit 64), and
    // standard output stays untouched.
    const auto precision = model::precisionFromUserText(command.precision);
    if (!precision)
        throw CLI::ValidationError("Unsupported precision '" + command.precision + "'; expected 'q8' or 'bf16'.");
    MCPServer::serveStandardIO(*precision, command.noDaemon);
}

}  // namespace qv::CLIActions
