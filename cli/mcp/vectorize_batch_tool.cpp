// vectorize_batch: a folder of images through the batch run, answered with the run's manifest.
#include <filesystem>
#include <stdexcept>
#include <variant>

#include "cli/mcp/tool_results.h"
#include "cli/mcp/vectorize_tools.h"
#include "core/batch/batch_output_format.h"
#include "core/svg/text_utils.h"

namespace qv::MCPTools {
namespace {

struct BatchRequest {
    std::filesystem::path inputDir;
    std::filesystem::path outputDir;
    bool recursive = false;
    NativeTraceMode mode = NativeTraceMode::accurate;
    std::vector<BatchOutputFormat> formats;
    std::optional<double> minSSIM;
    bool autoFallback = false;
    std::optional<std::string> presetID;  // never "cut-ready", which only switches cut preparation on
    bool cutReady = false;
};

// The checked request, or the error result that answers the call. An unknown format throws the
// format parser's error, before anything runs.
std::variant<BatchRequest, ToolCallResult> readBatchRequest(const Arguments& args) {
    const std::optional<std::string> input = argString(args, "input_dir");
    const std::optional<std::string> output = argString(args, "output_dir");
    if (!input || input->empty() || !output || output->empty())
        return errorResult("Missing required arguments 'input_dir' and 'output_dir'.");
    BatchRequest request;
    request.inputDir = expandedPath(*input);
    request.outputDir = expandedPath(*output);
    request.recursive = argBool(args, "recursive", false);

    const std::string modeText = svgtext::toLower(argString(args, "mode").value_or("accurate"));
    const std::optional<NativeTraceMode> mode = parseMode(modeText);
    if (!mode)
        return errorResult("Unsupported mode '" + modeText + "'; expected auto, accurate, fast, or facetor.");
    request.mode = *mode;

    std::string formats;
    for (const std::string& entry : argStringArray(args, "formats").value_or(std::vector<std::string>{"svg"}))
        formats += (formats.empty() ? "" : ",") + entry;
    request.formats = BatchOutputFormats::parseList(formats);

    request.minSSIM = argDouble(args, "min_ssim");
    request.autoFallback = argBool(args, "auto_fallback", false);
    if (const auto preset = argString(args, "preset")) {
        const std::string id = normalizedID(*preset);
        request.cutReady = id == "cut-ready";
        if (!id.empty() && !request.cutReady)
            request.presetID = id;
    }
    return request;
}

}  // namespace

ToolCallResult handleVectorizeBatch(const Arguments& args, MCPVectorizerRuntime&, bool) {
    auto read = readBatchRequest(args);
    if (auto* refusal = std::get_if<ToolCallResult>(&read))
        return *refusal;
    throw std::runtime_error("vectorize_batch is not wired yet.");
}

}  // namespace qv::MCPTools
