#pragma once
// The studio's owner of the conversion engine, as the view model sees it: the model, the pipeline,
// the local bridge with its lifecycle, a store of the last jobs, and every engine operation the
// studio needs (conversion, edits and derived outputs, model management).
//
// Threads. Every member is called on the thread the object lives in (the GUI thread) and returns
// at once: work runs on the backend's own workers (conversions one at a time on one, edits,
// renders, retyping, regions and exports one at a time on another, model status, switches and
// deletions on a third, a download on a thread of its own). Every future finishes on the GUI
// thread, so a continuation attached with `.then(context, ...)` runs there; progress and download
// callbacks are called there too, in order, and never after their future has finished. Attach
// continuations with a context object and do not rely on whether a future is already finished
// when it is returned: the real backend's never are, the fake's queued answers are.
//
// Failures. A future fails with the exception of the subsystem that failed, unchanged: its what()
// is the text to show. A triggered stop token, before the work started or while it ran, fails it
// with OperationCancelled, and the operation's callbacks are not called again. Stop tokens are
// the only way to cancel: QFuture::cancel() is not watched.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>

#include "app/model/inspection_records.h"
#include "app/model/interface_enums.h"
#include "app/model/result_records.h"
#include "app/model/status_records.h"
#include "app/services/engine_state.h"
#include "app/services/operation_cancelled.h"
#include "base/svg/svg_edit.h"
#include "engine/export/code_export_records.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/pipeline/region_retracer.h"
#include "engine/text/local_retype_result.h"
#include "engine/text/text_outline_result.h"
#include "engine/vec_bridge/export_records.h"
#include "engine/vec_bridge/normalized_rect.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::app {

// Text recovery: what the recogniser did, and the recovered document rendered and scored.
struct RetypeOutcome {
    LocalRetypeResult retype;
    ApplyEditsResponse applied;
};

// Text outlining: what the outliner did, and the outlined document rendered and scored.
struct OutlineOutcome {
    TextOutlineResult outline;
    ApplyEditsResponse applied;
};

// A region re-trace: the spliced document with its own scores and pictures, and the same as an
// edit answer.
struct RegionRetraceOutcome {
    RegionRetraceResult result;
    ApplyEditsResponse applied;
};

using ModelDownloadEventCallback = std::function<void(const ModelDownloadStreamEvent&)>;

class StudioEngineBackend : public QObject {
    Q_OBJECT

  public:
    // The port the bridge asks for first; any free port when it is taken.
    static constexpr std::uint16_t kPreferredBridgePort = 47821;
    // The token budget of the studio's trace runs.
    static constexpr std::int64_t kTraceTokenBudget = 12000;

    using QObject::QObject;

    // ---- published state (changed() announces every change, stateChanged() those of state()) ----

    virtual EngineState state() const = 0;
    // The port the bridge listens on; absent while no bridge runs.
    virtual std::optional<std::uint16_t> bridgePort() const = 0;
    // The bridge's request token; empty while no bridge runs.
    virtual std::string bridgeToken() const = 0;
    // "http://127.0.0.1:<port>" without a trailing slash; absent while no bridge runs.
    std::optional<std::string> baseURL() const;

    // ---- lifecycle ----

    // Starts the bridge unless it is starting or running; a loopback value given is kept for this
    // and every later start (a running bridge takes it through setFigmaLoopback()).
    virtual void startIfNeeded(std::optional<bool> allowFigmaLoopback) = 0;
    // Stops the bridge, unloads the model and starts again with the kept loopback value.
    virtual void restart() = 0;
    // Stops everything; a start or restart under way installs nothing. The state is stopped.
    virtual void shutdown() = 0;
    // Refreshes the ready payload from the model (loaded, precision, checkpoint cached); nothing
    // unless the state is ready.
    virtual void syncRuntimeState() = 0;
    // A trace run saw the model decode: the ready payload says so. Nothing unless ready.
    virtual void updateModelLoaded(bool modelLoaded, const std::string& precision) = 0;
    // Keeps the design-tool loopback value for every later start and hands it to a running
    // bridge; returns the value now in force.
    virtual bool setFigmaLoopback(bool allow) = 0;
    // Built from this process's own state, without the network. Without a bridge the loopback
    // value is the kept one.
    virtual BridgeStatusDTO bridgeStatus() const = 0;
    // The running bridge's status route, fetched over HTTP. Fails with the EngineError "Local
    // bridge listener is offline." without a bridge and "Local bridge returned an unexpected
    // HTTP status." for any answer but 200.
    virtual QFuture<BridgeStatusDTO> testLiveBridgeHTTP() = 0;

    // ---- folders of a development checkout ----

    virtual std::optional<std::filesystem::path> resolveRepoRoot() const = 0;
    // The sample images' folder.
    virtual std::optional<std::filesystem::path> resolveFixturesDirectory() const = 0;
    // "integrations/<name>" of the resources or the checkout.
    virtual std::optional<std::filesystem::path> resolveIntegrationDirectory(const std::string& name) const = 0;

    // ---- conversion ----

    // One image through the pipeline with its default candidates. The job (source pixels and
    // timelapse frames) is kept among the last 10 under the result's jobId. A failure stores
    // nothing.
    virtual QFuture<CompleteResultDTO> convert(const std::filesystem::path& imageURL, TraceMode mode, bool colorSnap,
                                               std::optional<bool> stripBackground, std::int64_t maxTokens,
                                               NativePipelineProgressCallback onProgress,
                                               std::stop_token stop = {}) = 0;

    // ---- edits and derived outputs; a job id that is absent or evicted is no error ----

    // The edits applied to the SVG, inspected, rendered and, while the job is stored, scored and
    // compared with its source (otherwise a 512 × 512 preview with no difference image or scores).
    virtual QFuture<ApplyEditsResponse> applyEdits(const std::optional<std::string>& jobID, const std::string& svgText,
                                                   const SVGEdit::SVGEdits& edits, std::stop_token stop = {}) = 0;
    virtual QFuture<FabricationAuditDTO> preflightSVG(const std::string& svgText, std::stop_token stop = {}) = 0;
    // Source pixels: the stored job's, else the image at sourceImageURL, else the EngineError
    // "Original image unavailable for Local Retype OCR.".
    virtual QFuture<RetypeOutcome> runLocalRetype(const std::optional<std::string>& jobID,
                                                  const std::optional<std::filesystem::path>& sourceImageURL,
                                                  const std::string& svgText, std::stop_token stop = {}) = 0;
    virtual QFuture<OutlineOutcome> outlineAllText(const std::optional<std::string>& jobID,
                                                   const std::string& svgText, std::stop_token stop = {}) = 0;
    // Source pixels as for retyping ("Original image unavailable for Region Re-trace."); the
    // region goes in the parent's next free "region-retrace-N" group.
    virtual QFuture<RegionRetraceOutcome> retraceRegion(const std::optional<std::string>& jobID,
                                                        const std::optional<std::filesystem::path>& sourceImageURL,
                                                        const std::string& parentSVG, const NormalizedRect& bboxNorm,
                                                        TraceMode mode, bool colorSnap, std::stop_token stop = {}) = 0;
    // Fails with ImageCodecError "No native timelapse frames available." for a job that is not
    // stored or kept no frames.
    virtual QFuture<std::vector<std::uint8_t>> buildTimelapseGIF(const std::string& jobID,
                                                                 std::stop_token stop = {}) = 0;
    // Refuses a side over 16,384 or more than 2^28 pixels before rendering.
    virtual QFuture<std::vector<std::uint8_t>> exportPNG(const std::string& svgText, std::int64_t width,
                                                         std::int64_t height, std::stop_token stop = {}) = 0;
    virtual QFuture<std::vector<std::uint8_t>> exportDXF(const std::string& svgText, const DXFExportOptions& options,
                                                         std::stop_token stop = {}) = 0;
    virtual QFuture<std::vector<std::uint8_t>> exportEPS(const std::string& svgText, const EPSExportOptions& options,
                                                         std::stop_token stop = {}) = 0;
    virtual QFuture<std::vector<std::uint8_t>> exportSeparationsZIP(const std::string& svgText,
                                                                    bool includeRegistrationMarks,
                                                                    std::stop_token stop = {}) = 0;
    virtual QFuture<NativeExportCodeResponse> exportCode(const std::string& svgText, CodeExportFormat format,
                                                         const std::string& name, const SVGCodeExportOptions& options,
                                                         std::stop_token stop = {}) = 0;
    virtual QFuture<PresetApplyResult> applyPreset(const std::string& svgText, const PresetSpec& spec,
                                                   std::stop_token stop = {}) = 0;
    virtual QFuture<CutReadyResponseDTO> applyCutReady(const std::string& svgText, bool closeOpenPaths,
                                                       double simplifyTolerance, bool stripBackground,
                                                       bool expandStrokes, bool weldSameColor, bool knockoutOverlaps,
                                                       bool outlineText, std::stop_token stop = {}) = 0;

    // ---- model management; precision texts are "q8" or "bf16" in any letter case ----

    // Refreshes a ready state's payload too.
    virtual QFuture<ModelsStatusDTO> modelsStatus() = 0;
    // Any other word fails with the EngineError "Unsupported precision '<word>'.".
    virtual QFuture<ModelsStatusDTO> switchModelPrecision(const std::string& precision) = 0;
    // Unloads the model first when it is the active precision's.
    virtual QFuture<ModelsStatusDTO> deleteModelWeights(const std::string& precision) = 0;
    // Events in order: one stage, the progress reports, one complete (the status after the
    // download). The future finishes after the last event; it fails, with no complete event, for
    // an unsupported word (before any event), a checkpoint that does not fit the free disk space
    // (before any request), the download's error, or cancellation (OperationCancelled).
    virtual QFuture<void> downloadModelStream(const std::string& precision, ModelDownloadEventCallback onEvent,
                                              std::stop_token stop = {}) = 0;
    // Whether the q8 checkpoint is complete in the cache; reads the file system at once.
    virtual bool isQ8CachedSync() const = 0;
    // The precision's cache folder ("bf16" in any case names bf16, anything else q8), whether it
    // exists or not.
    virtual std::filesystem::path cacheDirectoryURL(const std::string& precision) const = 0;

  signals:
    // state(), bridgePort() or bridgeToken() took a new value.
    void changed();
    // state() took a new value (a ready state with the same payload is no change).
    void stateChanged();
};

}  // namespace qv::app
