#pragma once
// The studio's engine backend over the engine root: the model and the pipeline of one Engine, a
// local bridge around that pipeline, the job store of the last conversions, and the workers the
// operations run on (see studio_engine_backend.h).
//
// The bridge publishes its discovery file unless another live bridge (a serve-native already
// running) has published one, which then stays found; shutting down removes the file only while
// it still names this studio's bridge.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/services/checkout_folders.h"
#include "app/services/serial_worker.h"
#include "app/services/studio_engine_backend.h"
#include "engine/root/engine.h"
#include "model/checkpoint/hub_session.h"
#include "services/bridge/job_store.h"

namespace qv {
class LocalBridgeServer;
}

namespace qv::app {

struct NativeStudioEngineBackendConfig {
    model::MLXModelPrecision precision = model::MLXModelPrecision::q8;
    std::uint16_t preferredBridgePort = StudioEngineBackend::kPreferredBridgePort;
    // Where the bridge publishes itself; absent: the default discovery file.
    std::optional<std::filesystem::path> bridgeFileURL;
    // The model hub checkpoints are downloaded from.
    model::HubSessionSettings hubSession;
    // Free space for downloads in decimal gigabytes, 0 when unknown, as the model status reports it
    // and downloads are refused on; empty: the hub cache's volume.
    std::function<double()> freeDiskSpaceGB;
    // Where the checkout folders are looked for; absent: the running process's.
    std::optional<CheckoutFolders::Hints> checkoutHints;
};

class NativeStudioEngineBackend final : public StudioEngineBackend {
    Q_OBJECT

  public:
    explicit NativeStudioEngineBackend(NativeStudioEngineBackendConfig config = {}, QObject* parent = nullptr);
    // Shuts down, then stops every worker: work under way sees its stop token and is waited for.
    ~NativeStudioEngineBackend() override;

    // Blocks until every worker has run what it was handed so far (answers are then waiting in
    // the GUI thread's event queue). For an orderly quit and for tests.
    void waitForWorkers();

    EngineState state() const override { return state_; }
    std::optional<std::uint16_t> bridgePort() const override { return bridgePort_; }
    std::string bridgeToken() const override { return bridgeToken_; }

    void startIfNeeded(std::optional<bool> allowFigmaLoopback) override;
    void restart() override;
    void shutdown() override;
    void syncRuntimeState() override;
    void updateModelLoaded(bool modelLoaded, const std::string& precision) override;
    bool setFigmaLoopback(bool allow) override;
    BridgeStatusDTO bridgeStatus() const override;
    QFuture<BridgeStatusDTO> testLiveBridgeHTTP() override;

    std::optional<std::filesystem::path> resolveRepoRoot() const override;
    std::optional<std::filesystem::path> resolveFixturesDirectory() const override;
    std::optional<std::filesystem::path> resolveIntegrationDirectory(const std::string& name) const override;

    QFuture<CompleteResultDTO> convert(const std::filesystem::path& imageURL, TraceMode mode, bool colorSnap,
                                       std::optional<bool> stripBackground, std::int64_t maxTokens,
                                       NativePipelineProgressCallback onProgress, std::stop_token stop) override;

    QFuture<ApplyEditsResponse> applyEdits(const std::optional<std::string>& jobID, const std::string& svgText,
                                           const SVGEdit::SVGEdits& edits, std::stop_token stop) override;
    QFuture<FabricationAuditDTO> preflightSVG(const std::string& svgText, std::stop_token stop) override;
    QFuture<RetypeOutcome> runLocalRetype(const std::optional<std::string>& jobID,
                                          const std::optional<std::filesystem::path>& sourceImageURL,
                                          const std::string& svgText, std::stop_token stop) override;
    QFuture<OutlineOutcome> outlineAllText(const std::optional<std::string>& jobID, const std::string& svgText,
                                           std::stop_token stop) override;
    QFuture<RegionRetraceOutcome> retraceRegion(const std::optional<std::string>& jobID,
                                                const std::optional<std::filesystem::path>& sourceImageURL,
                                                const std::string& parentSVG, const NormalizedRect& bboxNorm,
                                                TraceMode mode, bool colorSnap, std::stop_token stop) override;
    QFuture<std::vector<std::uint8_t>> buildTimelapseGIF(const std::string& jobID, std::stop_token stop) override;
    QFuture<std::vector<std::uint8_t>> exportPNG(const std::string& svgText, std::int64_t width, std::int64_t height,
                                                 std::stop_token stop) override;
    QFuture<std::vector<std::uint8_t>> exportDXF(const std::string& svgText, const DXFExportOptions& options,
                                                 std::stop_token stop) override;
    QFuture<std::vector<std::uint8_t>> exportEPS(const std::string& svgText, const EPSExportOptions& options,
                                                 std::stop_token stop) override;
    QFuture<std::vector<std::uint8_t>> exportSeparationsZIP(const std::string& svgText, bool includeRegistrationMarks,
                                                            std::stop_token stop) override;
    QFuture<NativeExportCodeResponse> exportCode(const std::string& svgText, CodeExportFormat format,
                                                 const std::string& name, const SVGCodeExportOptions& options,
                                                 std::stop_token stop) override;
    QFuture<PresetApplyResult> applyPreset(const std::string& svgText, const PresetSpec& spec,
                                           std::stop_token stop) override;
    QFuture<CutReadyResponseDTO> applyCutReady(const std::string& svgText, bool closeOpenPaths,
                                               double simplifyTolerance, bool stripBackground, bool expandStrokes,
                                               bool weldSameColor, bool knockoutOverlaps, bool outlineText,
                                               std::stop_token stop) override;

    QFuture<ModelsStatusDTO> modelsStatus() override;
    QFuture<ModelsStatusDTO> switchModelPrecision(const std::string& precision) override;
    QFuture<ModelsStatusDTO> deleteModelWeights(const std::string& precision) override;
    QFuture<void> downloadModelStream(const std::string& precision, ModelDownloadEventCallback onEvent,
                                      std::stop_token stop) override;
    bool isQ8CachedSync() const override;
    std::filesystem::path cacheDirectoryURL(const std::string& precision) const override;

  private:
    // ---- state ----
    void setState(EngineState state);
    void setBridgeFields(std::shared_ptr<LocalBridgeServer> bridge, std::optional<std::uint16_t> port,
                         std::string token);
    // A ready state's payload from a model status; nothing in any other state.
    void refreshReadyState(const ModelsStatusDTO& status);
    EngineState readyStateFromModel() const;

    // ---- lifecycle ----
    // Runs on the lifecycle worker: whether another bridge is published is decided at its start.
    std::shared_ptr<LocalBridgeServer> makeBridge(bool allowFigmaLoopback);
    void bridgeStarted(std::uint64_t generation, std::shared_ptr<LocalBridgeServer> bridge, std::uint16_t port,
                       EngineState ready);
    void bridgeFailed(std::uint64_t generation, const std::string& message);
    void retire(std::shared_ptr<LocalBridgeServer> bridge, bool unloadModel);

    // ---- jobs ----
    std::optional<StoredJob> storedJob(const std::optional<std::string>& jobID) const;
    // The stored job's pixels, else the image at the URL, else the EngineError `missing`.
    RGBAImage sourcePixels(const std::optional<std::string>& jobID,
                           const std::optional<std::filesystem::path>& sourceImageURL, const char* missing) const;
    ApplyEditsResponse editedResponse(const std::optional<std::string>& jobID, const std::string& editedSVG) const;

    const NativeStudioEngineBackendConfig config_;
    const CheckoutFolders::Hints checkoutHints_;
    const std::filesystem::path bridgeFileURL_;
    Engine engine_;

    // GUI thread only.
    EngineState state_;
    std::optional<std::uint16_t> bridgePort_;
    std::string bridgeToken_;
    std::shared_ptr<LocalBridgeServer> bridgeServer_;
    bool configuredAllowFigmaLoopback_ = false;
    // Raised by every start, restart and shutdown: an answer of an older one installs nothing.
    std::uint64_t lifecycleGeneration_ = 0;

    // Stored on the GUI thread, read by the edit worker.
    mutable std::mutex jobsLock_;
    BridgeJobStore jobs_;

    // Declared last: they stop (and join) first, before anything their tasks use goes.
    SerialWorker lifecycleWorker_;
    SerialWorker modelWorker_;
    SerialWorker downloadWorker_;
    SerialWorker editWorker_;
    SerialWorker conversionWorker_;
};

}  // namespace qv::app
