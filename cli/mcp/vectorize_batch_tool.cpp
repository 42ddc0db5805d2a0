// vectorize_batch: a folder of images through the batch run, answered with the run's manifest.
#include <filesystem>
#include <variant>

#include "cli/mcp/tool_results.h"
#include "cli/mcp/vectorize_tools.h"
#include "services/batch/batch_job_options.h"
#include "engine/export/batch_output_format.h"
#include "services/batch/batch_format_list.h"
#include "services/batch/batch_records.h"
#include "services/batch/batch_runner.h"
#include "services/discovery/bridge_discovery.h"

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

    const ModeArgument mode = argMode(args);
    if (!mode.mode)
        return errorResult(unsupportedModeMessage(mode.text));
    request.mode = *mode.mode;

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

BatchJobOptions jobOptions(const BatchRequest& request, model::MLXModelPrecision precision, bool noDaemon) {
    BatchJobOptions options;
    options.inputs = {request.inputDir};
    options.outputDir = request.outputDir;
    options.recursive = request.recursive;
    ConversionOptions& conversion = options.conversion;
    conversion.mode = request.mode;
    conversion.precision = model::rawValue(precision);
    conversion.presetID = request.presetID;
    conversion.presetIncludeUnderbase = true;
    conversion.formats = request.formats;
    conversion.minSSIM = request.minSSIM;
    conversion.autoFallback = request.autoFallback;
    conversion.cutReady = request.cutReady;
    options.useDaemon = !noDaemon;
    options.bridgeFileURL = BridgeDiscovery::defaultBridgeFileURL();
    return options;
}

}  // namespace

ToolCallResult handleVectorizeBatch(const Arguments& args, MCPVectorizerRuntime& runtime, bool noDaemon) {
    auto read = readBatchRequest(args);
    if (auto* refusal = std::get_if<ToolCallResult>(&read))
        return *refusal;
    const BatchRunSummary summary =
        BatchRunner::run(jobOptions(std::get<BatchRequest>(read), runtime.precision(), noDaemon),
                         [&runtime] { return std::shared_ptr<NativeVectorizationEngine>(runtime.getOrchestrator()); });
    // The text of the manifest file the run wrote into the output folder; a manifest that could
    // not be written fails the call as a failed file does.
    return {encodeBatchFile(nlohmann::json(summary.manifest)),
            summary.manifest.failed > 0 || summary.manifestFailure.has_value()};
}

}  // namespace qv::MCPTools
