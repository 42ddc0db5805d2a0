#include "services/bridge/streamed_conversion.h"

#include <cctype>
#include <memory>
#include <thread>
#include <variant>

#include "services/bridge/access_rule.h"
#include "services/bridge/bridge_connection.h"
#include "services/bridge/local_bridge_server.h"
#include "services/bridge/random_ids.h"
#include "services/bridge/request_options.h"
#include "services/bridge/sse_events.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/bridge_payload.h"
#include "base/strings/strings.h"

namespace qv::StreamedConversion {
namespace {

// The budget a stream decodes with unless the request names one.
constexpr std::int64_t kDefaultMaxTokens = 12000;

// The source waits for its turn as PNG (the form the pipeline takes), not as decoded pixels.
struct StreamOptions {
    std::vector<std::uint8_t> sourcePNG;
    std::int64_t width = 0, height = 0;
    std::shared_ptr<const void> sourceHold;  // the PNG's share of the image budget
    NativeTraceMode mode = NativeTraceMode::accurate;
    bool colorSnap = true;
    std::optional<bool> stripBackground;
    std::int64_t maxTokens = kDefaultMaxTokens;
};

// Image errors come before option errors, as the image is read first.
StreamOptions readOptions(LocalBridgeServer& server, const ParsedHTTPRequest& request) {
    const AccessPolicy policy = server.accessPolicy();
    authorizeBridge(request, policy);
    const nlohmann::json body = request.jsonObject();
    StreamOptions options;
    {
        const RGBAImage source = BridgeOptions::loadOrigRGBA(body, presentsToken(request, policy.token)
                                                                       ? BridgeOptions::ImagePathAccess::allowed
                                                                       : BridgeOptions::ImagePathAccess::refused);
        const auto decodedHold = server.holdImageMemory(source.pixels.size());
        options.sourcePNG = ImageCodec::encodePNG(source);
        options.width = source.width;
        options.height = source.height;
    }
    options.sourceHold = server.holdImageMemory(options.sourcePNG.size());
    const std::string modeName = strings::toLower(BridgeOptions::readString(body, "mode").value_or("accurate"));
    const auto mode = nativeTraceModeFromRaw(modeName);
    if (!mode)
        throw HTTPBridgeError(400, "Unsupported mode: " + modeName);
    options.mode = *mode;
    options.colorSnap = BridgeOptions::readBool(body, "color_snap").value_or(true);
    options.stripBackground = BridgeOptions::readBool(body, "strip_background");
    options.maxTokens = BridgeOptions::readInt(body, "max_tokens").value_or(kDefaultMaxTokens);
    return options;
}

SSEEvent stageEvent(const std::string& jobID, const std::string& stage, const std::string& message) {
    return {"stage", compactJSON({{"job_id", jobID}, {"stage", stage}, {"message", message}})};
}

SSEEvent progressEvent(const std::string& jobID, const NativePipelineProgress& progress) {
    if (const auto* stage = std::get_if<NativePipelineStageEvent>(&progress))
        return stageEvent(jobID, stage->stage, stage->message);
    const auto& token = std::get<NativePipelineTokenEvent>(progress);
    nlohmann::json data{{"job_id", jobID}, {"stage", "decoding"},  {"tokens", token.tokens},
                        {"active", token.active}, {"tps", token.tps}};
    if (token.partialSVG)
        data["partial_svg"] = *token.partialSVG;
    return {"token", compactJSON(data)};
}

// The writer is the only sender while the pipeline runs; the pipeline only queues.
class EventWriter {
  public:
    EventWriter(BridgeConnection& connection, std::size_t capacity) : queue_(capacity) {
        thread_ = std::thread([this, &connection] {
            while (auto event = queue_.pop()) connection.send(sseChunk(*event));
        });
    }
    ~EventWriter() { drain(); }

    void push(SSEEvent event) { queue_.push(std::move(event)); }
    // Sends (or skips) everything queued, then returns the connection to the job.
    void drain() {
        queue_.close();
        if (thread_.joinable())
            thread_.join();
    }

  private:
    SSEEventQueue queue_;
    std::thread thread_;
};

// On a heavy worker, once the job's turn has come; "queued" has been sent (or failed) already.
void runJob(LocalBridgeServer& server, BridgeConnection& connection, const std::string& jobID,
            StreamOptions options, bool queuedSent, std::stop_token stop) {
    try {
        if (!queuedSent)
            throw std::runtime_error("The client left before the stream began.");
        // Cancelled while it waited: nothing of the conversion is started.
        if (stop.stop_requested())
            throw NativeRunCancelled();
        const NativeTraceRequest request(options.sourcePNG, options.mode, options.colorSnap,
                                         options.stripBackground, options.maxTokens);
        NativePipelineResult result;
        {
            EventWriter writer(connection, server.limits().streamQueueEvents);
            const NativePipelineProgressCallback onProgress = [&](const NativePipelineProgress& progress) {
                try {
                    writer.push(progressEvent(jobID, progress));
                } catch (const std::exception&) {
                    // A report that cannot be written as JSON is dropped; the run goes on.
                }
            };
            result = server.orchestrator().run(request, defaultCandidateSpecs(), true, onProgress, stop);
        }
        // Stored before "complete", so the job is kept even when the client has gone.
        std::vector<std::string> frames = result.timelapseSVGs;
        server.rememberJob(jobID, StoredJob{ImageCodec::loadStraightRGBA(options.sourcePNG, "stream source"),
                                            options.width, options.height, std::move(frames)});
        const std::string complete = compactJSON(nlohmann::json(serializeResult(jobID, result)));
        if (!connection.send(sseChunk({"complete", complete})))
            throw std::runtime_error("The client left before the result was sent.");
    } catch (const NativeRunCancelled&) {
        connection.send(sseChunk({"cancelled", compactJSON({{"job_id", jobID}, {"message", "Cancelled"}})}));
    } catch (const std::exception& error) {
        try {
            connection.send(sseChunk({"error", compactJSON({{"job_id", jobID}, {"message", error.what()}})}));
        } catch (const std::exception&) {
            // A description that is not UTF-8 cannot be sent; the stream still ends below.
        }
    }
    server.clearActiveTask(jobID);
    connection.send(kLastChunk);
}

}  // namespace

void open(LocalBridgeServer& server, std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request) {
    HTTPHeaders headers = corsHeaders(request.origin(), server.accessPolicy().designToolOrigin);
    std::string jobID;
    StreamOptions options;
    try {
        options = readOptions(server, request);
        jobID = RandomIds::jobID();
    } catch (const std::exception& error) {
        const HTTPBridgeError answer = asBridgeError(error);
        const std::string body = errorBody(answer.detail());
        connection->send(responseHead(answer.status, "application/json", std::move(headers), body.size()) + body);
        return;
    }
    headers["Cache-Control"] = "no-cache";
    headers["X-Accel-Buffering"] = "no";
    headers["X-Quorvel-Job-Id"] = jobID;
    headers["Transfer-Encoding"] = "chunked";
    if (!connection->send(responseHead(200, "text/event-stream; charset=utf-8", std::move(headers), std::nullopt)))
        return;
    // Sent before the job waits for its turn, so the client sees the stream is queued.
    const bool queuedSent = connection->send(sseChunk(stageEvent(jobID, "queued", "Preparing input...")));
    try {
        server.startStreamJob(jobID, [&server, connection, jobID, queuedSent, options = std::move(options)](
                                         std::stop_token stop) mutable {
            runJob(server, *connection, jobID, std::move(options), queuedSent, stop);
        });
    } catch (const HTTPBridgeError&) {
        // The server is stopping: the head is out, so the stream just ends.
        connection->send(kLastChunk);
    }
}

}  // namespace qv::StreamedConversion
