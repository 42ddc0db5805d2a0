/*
 * Runs the local HTTP bridge. start binds a loopback socket, builds the worker pool, the
 * connection slots and the reader loops, and publishes the port in a discovery file; stop takes
 * these down again. Reader loops call admitHead before reading a body and hand whole requests to
 * dispatch. dispatch answers probes inline and queues the rest on a worker lane, where serve
 * either answers through unaryAnswer or opens a streamed conversion. The job store, active stream
 * tasks, access settings and stopping flag are guarded by state_, while lifecycle_ keeps start and
 * stop from running at once.
 */
#include "services/bridge/local_bridge_server.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include "services/bridge/bridge_connection.h"
#include "services/bridge/bridge_routes.h"
#include "services/bridge/byte_budget.h"
#include "services/bridge/connection_poller.h"
#include "services/discovery/bridge_discovery.h"
#include "services/bridge/random_ids.h"
#include "services/bridge/streamed_conversion.h"
#include "services/bridge/worker_pool.h"

namespace qv {
namespace {

constexpr const char* kStreamPath = "/convert/stream";

std::string answerBytes(int status, const std::string& contentType, HTTPHeaders headers,
                        const std::vector<std::uint8_t>& body) {
    std::string bytes = responseHead(status, contentType, std::move(headers), body.size());
    bytes.append(body.begin(), body.end());
    return bytes;
}

// Every error goes out as JSON {"detail": ...} with the error's own status and only the headers
// passed in.
std::string errorAnswer(const HTTPBridgeError& error, HTTPHeaders cors) {
    const std::string body = errorBody(error.detail());
    return answerBytes(error.status, "application/json", std::move(cors), {body.begin(), body.end()});
}

bool opensStream(const ParsedHTTPRequest& request) {
    return request.method == "POST" && request.path == kStreamPath;
}

}  // namespace

// Uses the configured token when one is given, else a fresh random one; the image budget lasts as
// long as the server, unlike the body budget that start creates each time.
LocalBridgeServer::LocalBridgeServer(LocalBridgeServerConfig config)
    : orchestrator_(std::move(config.orchestrator)),
      token_(config.token ? *config.token : RandomIds::accessToken()),
      bridgeFileURL_(std::move(config.bridgeFileURL)),
      designToolOrigin_(std::move(config.designToolOrigin)),
      modelsStatusProvider_(std::move(config.modelsStatusProvider)),
      modelsSwitchProvider_(std::move(config.modelsSwitchProvider)),
      limits_(config.limits),
      imageBudget_(ByteBudget::create(limits_.imageBytesInFlight)),
      allowFigmaLoopback_(config.initialAllowFigmaLoopback) {
    BridgeRoutes::addServiceRoutes(routes_);
    BridgeRoutes::addJobRoutes(routes_);
    BridgeRoutes::addConversionRoutes(routes_);
    BridgeRoutes::addSVGRoutes(routes_);
    BridgeRoutes::addExportRoutes(routes_);
}

LocalBridgeServer::~LocalBridgeServer() {
    stop();
}

std::uint16_t LocalBridgeServer::start(std::uint16_t preferredPort) {
    std::lock_guard lifecycle(lifecycle_);
    if (auto running = port())
        return *running;

    // Any failure of the preferred port, not only "in use", falls back to a port the system picks.
    int listenFd;
    try {
        listenFd = BridgeSockets::listenOnLoopback(preferredPort);
    } catch (const std::system_error&) {
        // If the system's own choice fails, there is nothing left to fall back to.
        if (preferredPort == 0)
            throw;
        listenFd = BridgeSockets::listenOnLoopback(0);
    }
    // Read from the socket, so a fallback to port 0 still reports the real port.
    const std::uint16_t bound = BridgeSockets::localPort(listenFd);

    listenFd_ = listenFd;
    workers_ = std::make_unique<WorkerPool>(limits_.probeWorkers, limits_.lightWorkers, limits_.heavyWorkers,
                                            limits_.workerNiceIncrement);
    // The callback may run on any thread that closes a connection, so it only wakes loops; stop
    // clears readerLoops_ only after the workers that could call it are gone.
    slots_ = std::make_shared<ConnectionSlots>(limits_.maxConnections, [this] {
        // Called from whichever thread closes a connection: a freed slot may resume accepting.
        for (auto& loop : readerLoops_) loop->wake();
    });
    bodyBudget_ = ByteBudget::create(limits_.bodyBytesInFlight);
    const PollerSettings reading{limits_.headerDeadline,
                                 limits_.bodyStallDeadline,
                                 limits_.requestDeadline,
                                 limits_.sendTimeout,
                                 limits_.readLimits,
                                 [this](ParsedHTTPRequest& head, std::size_t contentLength) {
                                     return admitHead(head, contentLength);
                                 }};
    // At least one loop runs even when readerLoops is configured as 0.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits_.readerLoops); ++i) {
        readerLoops_.push_back(std::make_unique<ConnectionPoller>(
            listenFd, reading, slots_, [this](std::shared_ptr<BridgeConnection> connection, ReadOutcome outcome) {
                // A request refused while it was being read is answered on a light worker, with
                // CORS headers computed as for a request without an Origin.
                if (auto* refused = std::get_if<HTTPBridgeError>(&outcome)) {
                    workers_->submit(RouteLane::light, [connection, error = *refused](std::stop_token) {
                        connection->sendLast(errorAnswer(error, corsHeaders(std::nullopt, "")));
                    });
                    return;
                }
                dispatch(std::move(connection), std::get<ParsedHTTPRequest>(std::move(outcome)));
            }));
    }
    {
        std::lock_guard state(state_);
        // The port becomes visible only once every part it relies on exists, and stopping_ is
        // cleared so streams can start again after an earlier stop.
        boundPort_ = bound;
        stopping_ = false;
    }
    for (auto& loop : readerLoops_)
        readerThreads_.emplace_back([loop = loop.get()](std::stop_token stop) { loop->run(stop); });
    writeDiscoveryFile(bound);
    return bound;
}

void LocalBridgeServer::stop() {
    std::lock_guard lifecycle(lifecycle_);
    {
        std::lock_guard state(state_);
        // Done under the state lock, which startStreamJob also takes to check stopping_, so no
        // stream can register between the flag and the cancellations.
        stopping_ = true;
        for (auto& [jobID, task] : activeTasks_) task.request_stop();
        activeTasks_.clear();
        boundPort_ = 0;
    }
    for (std::size_t i = 0; i < readerThreads_.size(); ++i) {
        readerThreads_[i].request_stop();
        // A loop blocked waiting on its sockets does not see the stop request until it is woken.
        readerLoops_[i]->wake();
    }
    // Destroying the threads joins them, so no new request reaches dispatch after this.
    readerThreads_.clear();
    if (workers_)
        workers_->stop();
    // Connections still held by finished work close here; nothing may wake a reader loop after this.
    workers_.reset();
    readerLoops_.clear();
    slots_.reset();
    bodyBudget_.reset();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    // Removal compares this process's pid and token, so a file another bridge has rewritten is
    // left in place.
    if (bridgeFileURL_)
        BridgeDiscovery::removeBridgeFileIfOwned(*bridgeFileURL_, std::int32_t(::getpid()), token_);
}

std::optional<std::uint16_t> LocalBridgeServer::port() const {
    // 0 stands for not running; the atomic lets this be read without the state lock.
    if (const std::uint16_t bound = boundPort_.load())
        return bound;
    return std::nullopt;
}

std::optional<std::string> LocalBridgeServer::baseURL() const {
    const auto bound = port();
    if (!bound)
        return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(*bound);
}

nlohmann::json LocalBridgeServer::modelsStatus(const std::string& precision, bool modelLoaded) const {
    if (modelsStatusProvider_)
        return modelsStatusProvider_(precision, modelLoaded);
    // Without a provider the answer keeps the given precision and load state, with 0.0 free disk
    // and an empty model list.
    return {{"active_precision", precision}, {"model_loaded", modelLoaded}, {"free_disk_gb", 0.0},
            {"models", nlohmann::json::array()}};
}

bool LocalBridgeServer::getAllowFigmaLoopback() const {
    std::lock_guard state(state_);
    return allowFigmaLoopback_;
}

void LocalBridgeServer::setAllowFigmaLoopback(bool allow) {
    std::lock_guard state(state_);
    allowFigmaLoopback_ = allow;
}

AccessPolicy LocalBridgeServer::accessPolicy() const {
    std::lock_guard state(state_);
    // Copied under the lock, so a check sees one consistent token, loopback flag and origin.
    return {token_, allowFigmaLoopback_, designToolOrigin_};
}

void LocalBridgeServer::registerExternalJob(const std::string& jobID, RGBAImage origRGBA,
                                            std::vector<std::string> timelapseSVGs) {
    std::lock_guard state(state_);
    jobStore_.registerExternalJob(jobID, std::move(origRGBA), std::move(timelapseSVGs));
}

std::optional<StoredJob> LocalBridgeServer::getStoredJob(const std::string& jobID) const {
    std::lock_guard state(state_);
    return jobStore_.getStoredJob(jobID);
}

void LocalBridgeServer::rememberJob(const std::string& jobID, StoredJob job) {
    std::lock_guard state(state_);
    jobStore_.rememberJob(jobID, std::move(job));
}

void LocalBridgeServer::startStreamJob(const std::string& jobID, std::function<void(std::stop_token)> job) {
    std::lock_guard state(state_);
    // Refused once stop has begun, so no job is queued on a pool that is being torn down.
    if (stopping_)
        throw HTTPBridgeError(500, "The bridge is stopping.");
    std::stop_source cancel;
    // A second job with the same id replaces the entry, so cancelStreamedJob then reaches only the
    // newer one.
    activeTasks_[jobID] = cancel;
    // Queued under the lock, so no cancel or stop can come between registering and queueing.
    workers_->submit(RouteLane::heavy, [job = std::move(job), cancel](std::stop_token stopping) mutable {
        // Passes the pool's stop on to the job's own source, so the job watches a single token for
        // both a cancel request and server shutdown; the relay lasts only while the job runs.
        const std::stop_callback relay(stopping, [&cancel] { cancel.request_stop(); });
        job(cancel.get_token());
    });
}

std::shared_ptr<const void> LocalBridgeServer::holdImageMemory(std::uint64_t bytes) {
    auto hold = imageBudget_->tryHold(bytes);
    if (!hold)
        throw HTTPBridgeError(503, "Too many images are waiting to be converted; send the request again shortly.");
    return std::move(*hold);
}

void LocalBridgeServer::clearActiveTask(const std::string& jobID) {
    std::lock_guard state(state_);
    activeTasks_.erase(jobID);
}

bool LocalBridgeServer::cancelStreamedJob(const std::string& jobID) {
    std::lock_guard state(state_);
    const auto found = activeTasks_.find(jobID);
    if (found == activeTasks_.end())
        return false;
    // The entry is not erased here; it stays until clearActiveTask removes it.
    found->second.request_stop();
    return true;
}

void LocalBridgeServer::dispatch(std::shared_ptr<BridgeConnection> connection, ParsedHTTPRequest request) {
    // A stream opens on the light lane (its image decoded there, under the image budget), so its
    // client hears "queued" at once; its conversion then waits its turn on the heavy lane.
    const RouteLane lane = opensStream(request) ? RouteLane::light : routes_.laneFor(request.method, request.path);
    if (lane == RouteLane::probe) {
        answerProbe(std::move(connection), request);
        return;
    }
    auto shared = std::make_shared<ParsedHTTPRequest>(std::move(request));
    workers_->submit(lane, [this, connection = std::move(connection), shared](std::stop_token stop) mutable {
        serve(std::move(connection), *shared, stop);
    });
}

// Probes answer from memory, so the reader loop answers them itself: under load, the hand-over to
// a worker thread is where a probe would spend most of its time.
void LocalBridgeServer::answerProbe(std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request) {
    // A default stop_token has no stop state, so a probe is never asked to stop.
    const std::string answer = unaryAnswer(request, std::stop_token());
    const std::string_view rest = connection->sendLastWithoutWaiting(answer);
    if (rest.empty())
        return;
    // rest views answer, which ends with this method, so the unsent remainder is copied before it
    // is queued.
    workers_->submit(RouteLane::probe, [connection = std::move(connection), rest = std::string(rest)](std::stop_token) {
        connection->sendLast(rest);
    });
}

void LocalBridgeServer::serve(std::shared_ptr<BridgeConnection> connection, const ParsedHTTPRequest& request,
                              std::stop_token stop) {
    // Other requests get their host check inside unaryAnswer; a stream is checked here, before it
    // opens.
    if (!opensStream(request)) {
        connection->sendLast(unaryAnswer(request, stop));
    } else if (auto refused = hostRefusal(request)) {
        connection->sendLast(*refused);
    } else {
        StreamedConversion::open(*this, std::move(connection), request);
    }
}

bool LocalBridgeServer::admitHead(ParsedHTTPRequest& head, std::size_t contentLength) const {
    // A refused request is answered as it would be after its body, only without reading it.
    if (hostRefusal(head) || head.method == "OPTIONS")
        return false;
    try {
        AccessCheck check = AccessCheck::bridge;
        // A stream's path is not looked up in the route table; a stream always needs the bridge
        // check.
        if (!opensStream(head)) {
            const auto found = routes_.match(head.method, head.path);
            if (!found)
                return false;
            check = found->route->check;
        }
        if (check == AccessCheck::strict)
            authorizeStrict(head, accessPolicy());
        else if (check == AccessCheck::bridge)
            authorizeBridge(head, accessPolicy());
    } catch (const HTTPBridgeError&) {
        // An authorization failure also skips the body; unaryAnswer raises the error again when it
        // repeats the check.
        return false;
    }
    // Only admitted bodies draw on the budget, and a full budget refuses with 503 before any body
    // bytes are read; the hold travels with the request.
    auto hold = bodyBudget_->tryHold(contentLength);
    if (!hold)
        throw HTTPBridgeError(503, "The bridge is receiving too much at once; send the request again shortly.");
    head.bodyHold = std::move(*hold);
    return true;
}

std::optional<std::string> LocalBridgeServer::hostRefusal(const ParsedHTTPRequest& request) const {
    try {
        // While the server is stopped, the port passed is 0.
        checkHost(request, port().value_or(0));
        return std::nullopt;
    } catch (const HTTPBridgeError& error) {
        return errorAnswer(error, corsHeaders(std::nullopt, ""));
    }
}

std::string LocalBridgeServer::unaryAnswer(const ParsedHTTPRequest& request, std::stop_token stop) {
    if (auto refused = hostRefusal(request))
        return *refused;
    // Built first so that the same CORS headers go with success, preflight and error answers.
    HTTPHeaders headers = corsHeaders(request.origin(), designToolOrigin_);
    if (request.method == "OPTIONS")
        return answerBytes(204, "text/plain", std::move(headers), {});
    try {
        const auto found = routes_.match(request.method, request.path);
        // Thrown rather than returned, so it takes the same error path as failures inside
        // handlers.
        if (!found)
            throw routeNotFound(request);
        if (found->route->check == AccessCheck::strict)
            authorizeStrict(request, accessPolicy());
        else if (found->route->check == AccessCheck::bridge)
            authorizeBridge(request, accessPolicy());
        BridgeRouteCall call{*this, request, found->jobID, stop};
        HTTPUnaryResponse response = found->route->handler(call);
        // A route's own headers replace CORS headers of the same name.
        for (auto& [name, value] : response.extraHeaders) headers[name] = std::move(value);
        return answerBytes(response.status, response.contentType, std::move(headers), response.body);
    } catch (const std::exception& error) {
        // Any std::exception becomes an answer: an HTTPBridgeError keeps its status, anything else
        // becomes a 500 with what() as the detail.
        return errorAnswer(asBridgeError(error), std::move(headers));
    }
}

void LocalBridgeServer::writeDiscoveryFile(std::uint16_t port) {
    if (!bridgeFileURL_)
        return;
    BridgeDiscoveryInfo info;
    info.port = port;
    info.url = "http://127.0.0.1:" + std::to_string(port);
    info.token = token_;
    // The pid and token recorded here are what stop compares before removing the file.
    info.pid = std::int32_t(::getpid());
    BridgeDiscovery::writeBridgeFile(*bridgeFileURL_, info);
}

}  // namespace qv
