#pragma once
// The local HTTP bridge: listens on 127.0.0.1, publishes its discovery file, reads one request per
// connection on a few reader loops, answers health probes there and everything else on a bounded
// worker pool, streamed conversions included. Everything the routes share (access setting, job
// store, running streams) sits behind one mutex, which no heavy work ever holds.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/bridge/access_rule.h"
#include "services/bridge/http_request_reader.h"
#include "services/bridge/job_store.h"
#include "services/bridge/route_table.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"

namespace qv {

class BridgeConnection;
class ByteBudget;
class ConnectionPoller;
class ConnectionSlots;
class WorkerPool;

struct BridgeLimits {
    // Long enough for any local client; short enough that silent peers cannot pile up.
    std::chrono::milliseconds headerDeadline{10'000};
    std::chrono::milliseconds bodyStallDeadline{30'000};
    // However a request trickles in, it is whole by then or its connection is closed.
    std::chrono::milliseconds requestDeadline{60'000};
    // A client that stops reading holds a sender at most this long.
    std::chrono::milliseconds sendTimeout{30'000};
    // Each connection costs a socket and a buffer; beyond this, new ones wait in the backlog.
    std::size_t maxConnections = 256;
    HTTPReadLimits readLimits;
    // Request bodies of all connections together, from the headers that announce one until the
    // request has been answered; a body that does not fit is refused with 503 before it is read.
    std::uint64_t bodyBytesInFlight = std::uint64_t{1} << 30;
    // Loops that accept and read requests: a burst of clients on one leaves the others free, so
    // a probe seldom waits behind a queue of connections. Each is one mostly idle thread.
    std::size_t readerLoops = 3;
    // Health probes are answered on the reader loops; this thread only finishes an answer the
    // socket could not take at once.
    std::size_t probeWorkers = 1;
    // Routes that answer quickly; enough to keep a few slow senders from holding up the rest.
    std::size_t lightWorkers = 4;
    // Image decoding and conversions; few, since each one uses a core's worth of work.
    std::size_t heavyWorkers = 2;
    // Light and heavy workers (and the stream threads they start) run this much nicer than the
    // reader loops: when cores are short, reading requests and answering probes go first; with
    // cores to spare, the workers are just as fast.
    int workerNiceIncrement = 5;
    // Events waiting for one slow stream client before token events start to merge.
    std::size_t streamQueueEvents = 64;
    // Source images of all requests together, decoded from decoding until the request has been
    // answered, or kept as PNG while a stream waits for the heavy lane.
    std::uint64_t imageBytesInFlight = std::uint64_t{1} << 30;
};

// What the owner of a bridge knows of its model: the status for a precision label and load state,
// and a switch to another precision that answers the new status. Both answer JSON objects; the
// switch throws for a precision it does not know.
using BridgeModelsStatusProvider = std::function<nlohmann::json(const std::string& precision, bool modelLoaded)>;
using BridgeModelsSwitchProvider = std::function<nlohmann::json(const std::string& precision)>;

struct LocalBridgeServerConfig {
    std::shared_ptr<NativePipelineOrchestrator> orchestrator;
    // Absent: a fresh random token. Empty: a bridge that checks no token.
    std::optional<std::string> token;
    // Absent: no discovery file is written or removed.
    std::optional<std::filesystem::path> bridgeFileURL;
    // Off unless the owner turns it on: the design tool's origin passes without the token.
    bool initialAllowFigmaLoopback = false;
    std::string designToolOrigin = kDesignToolOrigin;
    // Empty: a status with no checkpoints and no free space known.
    BridgeModelsStatusProvider modelsStatusProvider;
    // Empty: precision switching is unavailable.
    BridgeModelsSwitchProvider modelsSwitchProvider;
    BridgeLimits limits;
};

class LocalBridgeServer {
  public:
    explicit LocalBridgeServer(LocalBridgeServerConfig config);
    LocalBridgeServer(const LocalBridgeServer&) = delete;
    LocalBridgeServer& operator=(const LocalBridgeServer&) = delete;
    // Stops: a server never outlives its threads or leaves its discovery file behind.
    ~LocalBridgeServer();

    // Binds 127.0.0.1:preferredPort, else (when that fails and it was not 0) any free port, starts
    // serving and writes the discovery file with the port bound. While running, returns the port.
    // Throws when no port can be bound, or the discovery file cannot be written (then the bridge
    // keeps serving).
    std::uint16_t start(std::uint16_t preferredPort);
    // Cancels running streams, stops listening and serving, and deletes the discovery file while it
    // still names this server. The job store is kept; the server can start again.
    void stop();

    std::optional<std::uint16_t> port() const;
    const std::string& bridgeToken() const { return token_; }
    // "http://127.0.0.1:<port>"; absent while not running.
    std::optional<std::string> baseURL() const;
    bool getAllowFigmaLoopback() const;
    void setAllowFigmaLoopback(bool allow);
    AccessPolicy accessPolicy() const;

    NativePipelineOrchestrator& orchestrator() { return *orchestrator_; }
    nlohmann::json modelsStatus(const std::string& precision, bool modelLoaded) const;
    // Empty when the owner gave no switch.
    const BridgeModelsSwitchProvider& modelsSwitchProvider() const { return modelsSwitchProvider_; }
    const BridgeLimits& limits() const { return limits_; }

    void registerExternalJob(const std::string& jobID, RGBAImage origRGBA, std::vector<std::string> timelapseSVGs);
    std::optional<StoredJob> getStoredJob(const std::string& jobID) const;
    void rememberJob(const std::string& jobID, StoredJob job);

    // Queues a streamed conversion on the heavy lane behind every conversion already waiting,
    // registered as active under its id before it can start; its stop token fires on a cancel
    // or when the server stops. The job must call clearActiveTask(jobID) last. A job still
    // waiting when the server stops is dropped. Throws HTTPBridgeError 500 while the server is
    // stopping.
    void startStreamJob(const std::string& jobID, std::function<void(std::stop_token)> job);
    // A share of the budget for source images in memory (decoded, or kept encoded while a stream
    // waits), held until the hold goes; throws HTTPBridgeError 503 when the images already held
    // leave no room for `bytes`.
    std::shared_ptr<const void> holdImageMemory(std::uint64_t bytes);
    void clearActiveTask(const std::string& jobID);
    // Asks a running stream to stop; false when no stream of that id is running.
    bool cancelStreamedJob(const std::string& jobID);

  private:
    void dispatch(std::shared_ptr<BridgeConnection> connection, ParsedHTTPRequest request);
    void answerProbe(std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request);
    void serve(std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request,
               std::stop_token stop);
    // The whole answer to a request that opens no stream, Host check and pre-flights included.
    std::string unaryAnswer(const ParsedHTTPRequest& request, std::stop_token stop);
    // Run on each request as soon as its headers are in: a request that will be refused (Host,
    // token) or needs no body has none read; any other takes its body's share of the budget.
    bool admitHead(ParsedHTTPRequest& head, std::size_t contentLength) const;
    // The 400 answer to a request whose Host does not name this bridge; nothing when it does.
    std::optional<std::string> hostRefusal(const ParsedHTTPRequest& request) const;
    void writeDiscoveryFile(std::uint16_t port);

    std::shared_ptr<NativePipelineOrchestrator> orchestrator_;
    const std::string token_;
    const std::optional<std::filesystem::path> bridgeFileURL_;
    const std::string designToolOrigin_;
    const BridgeModelsStatusProvider modelsStatusProvider_;
    const BridgeModelsSwitchProvider modelsSwitchProvider_;
    const BridgeLimits limits_;
    BridgeRouteTable routes_;

    // Lifecycle: start() and stop() run one at a time.
    std::mutex lifecycle_;
    std::shared_ptr<ConnectionSlots> slots_;
    std::shared_ptr<ByteBudget> bodyBudget_;
    std::shared_ptr<ByteBudget> imageBudget_;
    std::unique_ptr<WorkerPool> workers_;
    int listenFd_ = -1;
    std::vector<std::unique_ptr<ConnectionPoller>> readerLoops_;
    std::vector<std::jthread> readerThreads_;

    // 0 while not running. Every request's Host check reads it, so it is read without the lock:
    // a probe must never wait for a thread that holds the lock but has lost its CPU.
    std::atomic<std::uint16_t> boundPort_{0};

    // Shared state.
    mutable std::mutex state_;
    bool allowFigmaLoopback_;
    bool stopping_ = false;
    BridgeJobStore jobStore_;
    std::map<std::string, std::stop_source> activeTasks_;
};

}  // namespace qv
