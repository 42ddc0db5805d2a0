/*
 * Pairs each asynchronous backend method with a call struct and a public ScriptedOperation member;
 * each struct's fields mirror the method's parameters, so a test can read `calls` or
 * `pendingCall()` to see what the caller passed, callbacks and stop tokens included. The first
 * public block feeds the synchronous getters, and the second counts or lists the synchronous
 * calls. The private state, bridge port and token change only through setState and setBridge.
 * Three call structs are shared: SVGTextCall by preflights and outlines, PrecisionCall by
 * precision switches and weight deletions, and NoArgumentsCall by live bridge tests and status
 * requests.
 */
#pragma once
// A scripted engine backend for tests of what drives it (the view model): it does no engine work.
// Its published state is whatever the test sets; every call is recorded; every asynchronous
// operation answers from its ScriptedOperation (queue an answer before the call, or settle the
// pending call later). Progress and download events are sent through the callback of the call,
// as the real backend sends them on the GUI thread. A stop token is only recorded: a test that
// stops a call fails it itself (failPending(OperationCancelled())), which keeps the order of
// events in its hands.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/services/studio_engine_backend.h"
#include "app/services/testing/scripted_operation.h"

namespace qv::app::testing {

struct ConvertCall {
    std::filesystem::path imageURL;
    TraceMode mode = TraceMode::automatic;
    bool colorSnap = false;
    std::optional<bool> stripBackground;
    std::int64_t maxTokens = 0;
    // Held so a prelude from reporting(), or a test using pendingCall().onProgress, can report
    // progress on a conversion that is still pending; it is empty when the caller passed none,
    // which the prelude checks.
    NativePipelineProgressCallback onProgress;
    // Only stored; a test checks stop.stop_requested() on the recorded call to see whether the
    // caller asked it to stop.
    std::stop_token stop;
};

struct ApplyEditsCall {
    std::optional<std::string> jobID;
    std::string svgText;
    SVGEdit::SVGEdits edits;
    std::stop_token stop;
};

// Shared by preflightSVG, which always records nullopt here, and outlineAllText, which records the
// caller's value.
struct SVGTextCall {
    std::optional<std::string> jobID;  // absent for calls that name no job
    std::string svgText;
    std::stop_token stop;
};

struct RetypeCall {
    std::optional<std::string> jobID;
    std::optional<std::filesystem::path> sourceImageURL;
    std::string svgText;
    std::stop_token stop;
};

struct RegionRetraceCall {
    std::optional<std::string> jobID;
    std::optional<std::filesystem::path> sourceImageURL;
    std::string parentSVG;
    NormalizedRect bboxNorm;
    TraceMode mode = TraceMode::automatic;
    bool colorSnap = false;
    std::stop_token stop;
};

struct TimelapseCall {
    std::string jobID;
    std::stop_token stop;
};

struct PNGExportCall {
    std::string svgText;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::stop_token stop;
};

struct DXFExportCall {
    std::string svgText;
    DXFExportOptions options;
    std::stop_token stop;
};

struct EPSExportCall {
    std::string svgText;
    EPSExportOptions options;
    std::stop_token stop;
};

struct SeparationsExportCall {
    std::string svgText;
    bool includeRegistrationMarks = false;
    std::stop_token stop;
};

struct CodeExportCall {
    std::string svgText;
    CodeExportFormat format = CodeExportFormat::svg;
    std::string name;
    SVGCodeExportOptions options;
    std::stop_token stop;
};

struct PresetCall {
    std::string svgText;
    PresetSpec spec;
    std::stop_token stop;
};

struct CutReadyCall {
    std::string svgText;
    bool closeOpenPaths = false;
    double simplifyTolerance = 0;
    bool stripBackground = false;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    bool outlineText = false;
    std::stop_token stop;
};

// Empty, so each entry in `calls` marks one call and nothing else.
struct NoArgumentsCall {};

struct PrecisionCall {
    std::string precision;
};

struct DownloadCall {
    std::string precision;
    // Held for streaming() or for a test that sends events to a pending download by hand.
    ModelDownloadEventCallback onEvent;
    std::stop_token stop;
};

class FakeStudioEngineBackend : public StudioEngineBackend {
  public:
    using StudioEngineBackend::StudioEngineBackend;

    // ---- what the test sets ----

    // Announces changed() and, for a new value, stateChanged(), as the real backend does.
    void setState(EngineState state);
    // Emits changed() only; see the .cpp for how the values are stored.
    void setBridge(std::optional<std::uint16_t> port, std::string token);

    // Returned by setFigmaLoopback() when set (a bridge that keeps its own value); otherwise the
    // value given is returned.
    std::optional<bool> figmaLoopbackInForce;
    // Returned by copy on each bridgeStatus() call; editing it between calls changes later
    // answers.
    BridgeStatusDTO bridgeStatusAnswer;
    // Returned as they are by resolveRepoRoot() and resolveFixturesDirectory(); both default to
    // nullopt.
    std::optional<std::filesystem::path> repoRoot;
    std::optional<std::filesystem::path> fixturesDirectory;
    // Keyed by the exact name that resolveIntegrationDirectory() receives.
    std::map<std::string, std::filesystem::path> integrationDirectories;
    // Answered by isQ8CachedSync(), independent of cacheRoot and of any download script.
    bool q8Cached = false;
    // cacheDirectoryURL() answers "<cacheRoot>/models--q8" or "<cacheRoot>/models--bf16".
    std::filesystem::path cacheRoot = "/nonexistent/hub-cache";

    // ---- what the test reads ----

    std::vector<std::optional<bool>> startIfNeededCalls;
    int restartCalls = 0;
    int shutdownCalls = 0;
    int syncRuntimeStateCalls = 0;
    // One (modelLoaded, precision) pair per call, in call order.
    std::vector<std::pair<bool, std::string>> updateModelLoadedCalls;
    std::vector<bool> setFigmaLoopbackCalls;
    // Mutable because bridgeStatus() and cacheDirectoryURL() are const overrides that still record
    // their calls.
    mutable int bridgeStatusCalls = 0;
    mutable std::vector<std::string> cacheDirectoryCalls;

    // ---- one script per asynchronous operation ----

    ScriptedOperation<NoArgumentsCall, BridgeStatusDTO> liveBridgeTests;
    // An answer queued before convert() gives a finished future; with none queued, the conversion
    // waits for resolvePending or failPending, which lets a test inspect a running trace.
    ScriptedOperation<ConvertCall, CompleteResultDTO> conversions;
    ScriptedOperation<ApplyEditsCall, ApplyEditsResponse> edits;
    // Preflights and outlines share SVGTextCall but keep separate scripts and call lists.
    ScriptedOperation<SVGTextCall, FabricationAuditDTO> preflights;
    ScriptedOperation<RetypeCall, RetypeOutcome> retypes;
    ScriptedOperation<SVGTextCall, OutlineOutcome> outlines;
    ScriptedOperation<RegionRetraceCall, RegionRetraceOutcome> regionRetraces;
    ScriptedOperation<TimelapseCall, std::vector<std::uint8_t>> timelapses;
    ScriptedOperation<PNGExportCall, std::vector<std::uint8_t>> pngExports;
    ScriptedOperation<DXFExportCall, std::vector<std::uint8_t>> dxfExports;
    ScriptedOperation<EPSExportCall, std::vector<std::uint8_t>> epsExports;
    ScriptedOperation<SeparationsExportCall, std::vector<std::uint8_t>> separationExports;
    ScriptedOperation<CodeExportCall, NativeExportCodeResponse> codeExports;
    ScriptedOperation<PresetCall, PresetApplyResult> presets;
    ScriptedOperation<CutReadyCall, CutReadyResponseDTO> cutReadyPasses;
    ScriptedOperation<NoArgumentsCall, ModelsStatusDTO> statusRequests;
    ScriptedOperation<PrecisionCall, ModelsStatusDTO> precisionSwitches;
    ScriptedOperation<PrecisionCall, ModelsStatusDTO> weightDeletions;
    // A void script: queueResult() or resolvePending() with no argument settles a download
    // successfully.
    ScriptedOperation<DownloadCall, void> downloads;

    // Preludes for queued answers: the events a conversion reports, the events a download
    // streams, before the answer settles the call.
    static ScriptedOperation<ConvertCall, CompleteResultDTO>::Prelude reporting(
        std::vector<NativePipelineProgress> events);
    // Pair with downloads.queueResult({}, streaming(events)) to stream events and then complete.
    static ScriptedOperation<DownloadCall, void>::Prelude streaming(std::vector<ModelDownloadStreamEvent> events);

    // ---- StudioEngineBackend ----

    EngineState state() const override { return state_; }
    std::optional<std::uint16_t> bridgePort() const override { return bridgePort_; }
    std::string bridgeToken() const override { return bridgeToken_; }

    // The lifecycle calls below record or count only and change no published state.
    void startIfNeeded(std::optional<bool> allowFigmaLoopback) override;
    void restart() override;
    void shutdown() override;
    void syncRuntimeState() override;
    void updateModelLoaded(bool modelLoaded, const std::string& precision) override;
    bool setFigmaLoopback(bool allow) override;
    BridgeStatusDTO bridgeStatus() const override;
    QFuture<BridgeStatusDTO> testLiveBridgeHTTP() override;

    std::optional<std::filesystem::path> resolveRepoRoot() const override { return repoRoot; }
    std::optional<std::filesystem::path> resolveFixturesDirectory() const override { return fixturesDirectory; }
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
    // Reads q8Cached directly; no file system is checked.
    bool isQ8CachedSync() const override { return q8Cached; }
    std::filesystem::path cacheDirectoryURL(const std::string& precision) const override;

  private:
    // Default-constructed until the first setState().
    EngineState state_;
    std::optional<std::uint16_t> bridgePort_;
    std::string bridgeToken_;
};

}  // namespace qv::app::testing
