// The engine backend's life: construction, the bridge's start, restart and shutdown on the
// lifecycle worker, the published state, the design-tool loopback, the bridge status and its live
// test, and the checkout folders.

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/services/engine_backend_support.h"
#include "app/services/native_studio_engine_backend.h"
#include "app/services/worker_call.h"
#include "services/batch/loopback_http.h"
#include "services/bridge/local_bridge_server.h"
#include "services/discovery/bridge_discovery.h"

namespace qv::app {
namespace {

// A live test answers from memory; anything slower than this is a bridge in trouble.
constexpr std::chrono::milliseconds kLiveTestTimeout{5000};
// The status route's answer is a few hundred bytes.
constexpr std::size_t kLiveTestMaxBytes = 64 * 1024;

}  // namespace

// The hint and bridge-file initializers read config_, not the moved-from config; this works only
// because config_ is declared before them, so reordering those members would make them read an
// unconstructed value.
NativeStudioEngineBackend::NativeStudioEngineBackend(NativeStudioEngineBackendConfig config, QObject* parent)
    : StudioEngineBackend(parent),
      config_(std::move(config)),
      checkoutHints_(config_.checkoutHints.value_or(CheckoutFolders::Hints::current())),
      bridgeFileURL_(config_.bridgeFileURL.value_or(BridgeDiscovery::defaultBridgeFileURL())),
      engine_(config_.precision) {}

NativeStudioEngineBackend::~NativeStudioEngineBackend() {
    // Conversions and downloads stop first, so that unloading the model never waits for a decode.
    conversionWorker_.stop();
    editWorker_.stop();
    downloadWorker_.stop();
    modelWorker_.stop();
    // shutdown() only queues the bridge's stop and the model's unload on the lifecycle worker,
    // which is still running here; the wait that follows lets that queued work finish before the
    // worker is stopped.
    shutdown();
    lifecycleWorker_.waitUntilIdle();
    lifecycleWorker_.stop();
}

// Waits on the workers one at a time, lifecycle first, each until its own queue is empty.
void NativeStudioEngineBackend::waitForWorkers() {
    for (SerialWorker* worker : {&lifecycleWorker_, &modelWorker_, &downloadWorker_, &editWorker_, &conversionWorker_})
        worker->waitUntilIdle();
}

// ---- published state ----

void NativeStudioEngineBackend::setState(EngineState state) {
    // Equality compares the kind and that kind's payload, so an update that changes nothing emits
    // no signal; updateModelLoaded relies on this, because it is called for every token of a run.
    if (state == state_)
        return;
    state_ = std::move(state);
    emit stateChanged();
    emit changed();
}

void NativeStudioEngineBackend::setBridgeFields(std::shared_ptr<LocalBridgeServer> bridge,
                                                std::optional<std::uint16_t> port, std::string token) {
    // Only a change of port or token counts: replacing the server pointer while keeping the port
    // and token emits nothing.
    const bool different = port != bridgePort_ || token != bridgeToken_;
    bridgeServer_ = std::move(bridge);
    bridgePort_ = port;
    bridgeToken_ = std::move(token);
    if (different)
        emit changed();
}

// Asks the decoder's actor for its precision and loaded flag, then checks the hub cache for that
// precision. startIfNeeded calls it on the lifecycle worker, so the cache lookup stays off the GUI
// thread.
EngineState NativeStudioEngineBackend::readyStateFromModel() const {
    const auto& actor = engine_.decoder()->actor();
    const std::string precision = actor->precision();
    return EngineState::ready(actor->isModelLoaded(), precision, EngineSupport::isPrecisionDownloaded(precision));
}

void NativeStudioEngineBackend::refreshReadyState(const ModelsStatusDTO& status) {
    if (!state_.isReady())
        return;
    // If no listed model has the active precision, the checkpoint counts as not downloaded; if
    // several do, the last one wins.
    bool downloaded = false;
    for (const ModelInfoDTO& model : status.models)
        if (model.precision == status.activePrecision)
            downloaded = model.downloaded;
    setState(EngineState::ready(status.modelLoaded, status.activePrecision, downloaded));
}

void NativeStudioEngineBackend::syncRuntimeState() {
    if (state_.isReady())
        setState(readyStateFromModel());
}

void NativeStudioEngineBackend::updateModelLoaded(bool modelLoaded, const std::string& precision) {
    // Outside ready the report is dropped, so a late token cannot turn a stopped or failed engine
    // ready.
    if (!state_.isReady())
        return;
    // A run reports every token: the cache is read only when the precision changes.
    const bool downloaded = precision == state_.precision ? state_.activeModelDownloaded
                                                          : EngineSupport::isPrecisionDownloaded(precision);
    setState(EngineState::ready(modelLoaded, precision, downloaded));
}

// ---- lifecycle ----

std::shared_ptr<LocalBridgeServer> NativeStudioEngineBackend::makeBridge(bool allowFigmaLoopback) {
    LocalBridgeServerConfig bridge;
    bridge.orchestrator = engine_.orchestrator();
    // A bridge that is already published (a serve-native) keeps its discovery file: clients go
    // on finding it, during and after the studio's run.
    if (!BridgeDiscovery::readBridgeFile(bridgeFileURL_))
        bridge.bridgeFileURL = bridgeFileURL_;
    bridge.initialAllowFigmaLoopback = allowFigmaLoopback;
    bridge.modelsStatusProvider = engine_.modelsStatusProvider();
    // Wraps the engine's own switch so that a switch requested through the bridge also updates the
    // footer. The state change is handed to this object's thread with postTo and applies only if
    // the engine is still ready when it arrives.
    bridge.modelsSwitchProvider = [this, switchPrecision = engine_.modelsSwitchProvider()](
                                      const std::string& requested) {
        nlohmann::json status = switchPrecision(requested);
        const bool modelLoaded = status.value("model_loaded", false);
        const std::string active = status.value("active_precision", std::string());
        // The cache is checked for the requested text, read leniently, not for the active
        // precision the status reports.
        const bool downloaded = EngineSupport::isPrecisionDownloaded(requested);
        postTo(this, [this, modelLoaded, active, downloaded] {
            if (state_.isReady())
                setState(EngineState::ready(modelLoaded, active, downloaded));
        });
        return status;
    };
    return std::make_shared<LocalBridgeServer>(std::move(bridge));
}

void NativeStudioEngineBackend::startIfNeeded(std::optional<bool> allowFigmaLoopback) {
    // The setting is remembered even when no start follows, and it is used by the next bridge that
    // is made.
    if (allowFigmaLoopback)
        configuredAllowFigmaLoopback_ = *allowFigmaLoopback;
    // Stopped and error both lead to a start, so a failed start can be retried with this call.
    if (state_.kind == EngineState::Kind::ready || state_.kind == EngineState::Kind::starting)
        return;
    // The new generation goes with the task; if a restart or shutdown raises the counter before
    // the answer comes back, that answer is ignored.
    const std::uint64_t generation = ++lifecycleGeneration_;
    setState(EngineState::starting());
    lifecycleWorker_.post([this, generation, allow = configuredAllowFigmaLoopback_](std::stop_token) {
        std::shared_ptr<LocalBridgeServer> bridge;
        try {
            bridge = makeBridge(allow);
            // If the port cannot be taken, or the discovery file cannot be written, this throws,
            // and the catch reports the failure.
            const std::uint16_t port = bridge->start(config_.preferredBridgePort);
            const EngineState ready = readyStateFromModel();
            postTo(this, [this, generation, bridge, port, ready] { bridgeStarted(generation, bridge, port, ready); });
        } catch (const std::exception& error) {
            if (bridge)
                bridge->stop();  // a start that failed on its discovery file still listens
            postTo(this, [this, generation, message = std::string("Native engine bridge failed: ") + error.what()] {
                bridgeFailed(generation, message);
            });
        }
    });
}

// Runs on the GUI thread, posted by the start task.
void NativeStudioEngineBackend::bridgeStarted(std::uint64_t generation, std::shared_ptr<LocalBridgeServer> bridge,
                                              std::uint16_t port, EngineState ready) {
    if (generation != lifecycleGeneration_) {
        // Overtaken by a restart or shutdown: this start installs nothing.
        retire(std::move(bridge), false);
        return;
    }
    const std::string token = bridge->bridgeToken();
    setBridgeFields(std::move(bridge), port, token);
    setState(std::move(ready));
}

void NativeStudioEngineBackend::bridgeFailed(std::uint64_t generation, const std::string& message) {
    // A stale failure is dropped; the start task has already stopped its bridge.
    if (generation != lifecycleGeneration_)
        return;
    setBridgeFields(nullptr, std::nullopt, {});
    setState(EngineState::error(message));
}

// Queued on the lifecycle worker, so the stop comes after any start posted earlier. The task
// captures the bridge and the actor, not this.
void NativeStudioEngineBackend::retire(std::shared_ptr<LocalBridgeServer> bridge, bool unloadModel) {
    lifecycleWorker_.post(
        [bridge = std::move(bridge), unloadModel, actor = engine_.decoder()->actor()](std::stop_token) {
            if (bridge)
                bridge->stop();
            if (unloadModel)
                actor->unload();
        });
}

// Raising the generation makes any start still in flight stale. Because the worker runs tasks in
// order, the marker task posted after retire runs only once the old bridge has stopped and the
// model has been unloaded.
void NativeStudioEngineBackend::restart() {
    const std::uint64_t generation = ++lifecycleGeneration_;
    std::shared_ptr<LocalBridgeServer> old = bridgeServer_;
    setBridgeFields(nullptr, std::nullopt, {});
    setState(EngineState::starting());
    retire(std::move(old), true);
    lifecycleWorker_.post([this, generation](std::stop_token) {
        postTo(this, [this, generation] {
            // A shutdown or another restart after this one has raised the counter, so this
            // continuation does nothing.
            if (generation != lifecycleGeneration_)
                return;
            // Must come first: startIfNeeded returns without doing anything while the state is
            // starting.
            setState(EngineState::stopped());
            startIfNeeded(std::nullopt);
        });
    });
}

void NativeStudioEngineBackend::shutdown() {
    ++lifecycleGeneration_;
    setState(EngineState::stopped());
    std::shared_ptr<LocalBridgeServer> old = bridgeServer_;
    // The token is copied before the fields are cleared, because the removal below matches the
    // discovery file on this process's pid and this token.
    const std::string token = bridgeToken_;
    setBridgeFields(nullptr, std::nullopt, {});
    // At once, so that no client is sent to a bridge that is going; another bridge's file stays.
    if (old)
        BridgeDiscovery::removeBridgeFileIfOwned(bridgeFileURL_, static_cast<std::int32_t>(::getpid()), token);
    retire(std::move(old), true);
}

// ---- the bridge as clients see it ----

bool NativeStudioEngineBackend::setFigmaLoopback(bool allow) {
    // Stored for the next bridge; the return value is the live bridge's setting after the change,
    // or just the request when no bridge is running.
    configuredAllowFigmaLoopback_ = allow;
    if (!bridgeServer_)
        return allow;
    bridgeServer_->setAllowFigmaLoopback(allow);
    return bridgeServer_->getAllowFigmaLoopback();
}

BridgeStatusDTO NativeStudioEngineBackend::bridgeStatus() const {
    const auto& actor = engine_.decoder()->actor();
    // The port and the token are reported only as present or absent. The loopback setting comes
    // from the live bridge if there is one, and from the stored setting otherwise.
    return {"ok",
            "1.0.0",
            bridgePort_.has_value(),
            !bridgeToken_.empty(),
            bridgeServer_ ? bridgeServer_->getAllowFigmaLoopback() : configuredAllowFigmaLoopback_,
            actor->precision(),
            actor->isModelLoaded()};
}

QFuture<BridgeStatusDTO> NativeStudioEngineBackend::testLiveBridgeHTTP() {
    // The base URL is read on the GUI thread when the call is made, so whether the listener counts
    // as offline is decided then, not when the task runs on the lifecycle worker behind any queued
    // start or stop.
    const std::optional<std::string> base = baseURL();
    return callOnWorker(this, lifecycleWorker_, {}, [base](std::stop_token stop) {
        if (!base)
            throw EngineError("Local bridge listener is offline.");
        LoopbackHTTP::Request request;
        request.url = *base + "/bridge/status";
        request.timeout = kLiveTestTimeout;
        request.maxResponseBytes = kLiveTestMaxBytes;
        // The caller's stop token cancels the request.
        request.stop = stop;
        const LoopbackHTTP::Response response = LoopbackHTTP::send(request);
        // Any status other than 200 fails; a body that is not valid JSON or does not fit
        // BridgeStatusDTO throws from the parse.
        if (response.status != 200)
            throw EngineError("Local bridge returned an unexpected HTTP status.");
        return nlohmann::json::parse(response.body).get<BridgeStatusDTO>();
    });
}

// ---- checkout folders ----

std::optional<std::filesystem::path> NativeStudioEngineBackend::resolveRepoRoot() const {
    // The hints are fixed at construction, so each call searches the same places.
    return CheckoutFolders::resolveRepoRoot(checkoutHints_);
}

std::optional<std::filesystem::path> NativeStudioEngineBackend::resolveFixturesDirectory() const {
    return CheckoutFolders::resolveFixturesDirectory(checkoutHints_);
}

std::optional<std::filesystem::path> NativeStudioEngineBackend::resolveIntegrationDirectory(
    const std::string& name) const {
    return CheckoutFolders::resolveIntegrationDirectory(checkoutHints_, name);
}

}  // namespace qv::app
