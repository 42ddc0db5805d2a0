/*
 * Routes a tool call by its exact name to the handler. An unknown name and every thrown error
 * become error results, so callTool never lets an exception out.
 */
#include "cli/mcp/tool_dispatch.h"

#include <exception>

#include "cli/mcp/svg_tools.h"
#include "cli/mcp/tool_results.h"
#include "cli/mcp/vectorize_tools.h"

namespace qv::MCPTools {
namespace {

// Only the two conversion tools get the shared runtime and the no-daemon choice; the SVG tools and
// list_presets work from their arguments alone.
ToolCallResult runTool(const std::string& name, const Arguments& args, MCPVectorizerRuntime& runtime,
                       bool noDaemon) {
    if (name == "vectorize_image")
        return handleVectorizeImage(args, runtime, noDaemon);
    if (name == "vectorize_batch")
        return handleVectorizeBatch(args, runtime, noDaemon);
    if (name == "inspect_svg")
        return handleInspectSVG(args);
    if (name == "preflight_fabrication")
        return handlePreflightFabrication(args);
    if (name == "export_code_component")
        return handleExportCodeComponent(args);
    if (name == "list_presets")
        return handleListPresets();
    return errorResult("Unknown tool '" + name + "'.");
}

}  // namespace

ToolCallResult callTool(const std::string& name, const Arguments& args, MCPVectorizerRuntime& runtime,
                        bool noDaemon) noexcept {
    try {
        return runTool(name, args, runtime, noDaemon);
    } catch (const std::exception& error) {
        // The exception's own message becomes the error text, for example the format parser's
        // complaint about an unknown format.
        return errorResult(error.what());
    } catch (...) {
        // Anything not derived from std::exception still yields a result, and the message names
        // the tool.
        return errorResult("The tool '" + name + "' failed.");
    }
}

}  // namespace qv::MCPTools
