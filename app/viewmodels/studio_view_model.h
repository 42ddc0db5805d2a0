#pragma once
// The studio's single source of state: the history of conversion sessions and the queue that
// traces them one at a time, the running trace's progress, results with the quality gate and the
// automatic tracer fallback, candidate edits with undo, baked outcomes, the canvas's zoom and
// backdrop, toasts, and the operations of the inspector, the exports and the settings window.
//
// Threads. The object lives on the GUI thread and every member is called there. Engine work runs
// on the engine backend's workers; every answer, timer and service callback comes back to the GUI
// thread, where the view model applies it. A late answer of an operation that was stopped,
// replaced or whose session or candidate is gone changes nothing.
//
// Observing. Every change of published state emits `changed()`, after the more specific signal of
// its part (listed beside the accessors below). Changes of the engine backend, the palette store
// and the folder watcher are forwarded as `servicesChanged()` and `changed()`, so a view that
// observes only the view model follows those too. The trace clock is not forwarded: the elapsed
// label observes `traceClock()` itself. Derived values (selectedSession(), displayedSVGText(),
// ...) are computed on each read; pointers they return stay valid until the next change.
//
// Testing a view. Every operation a view calls is virtual. RecordingStudioViewModel
// (app/viewmodels/testing/recording_studio_view_model.h) records those calls instead of running
// them, and lets the test set any published state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include "app/model/interface_enums.h"
#include "app/model/session_state.h"
#include "app/model/status_records.h"
#include "app/model/watch_recipe.h"
#include "app/services/brand_palette.h"
#include "app/services/desktop_outcomes.h"
#include "app/viewmodels/studio_view_model_services.h"
#include "app/viewmodels/studio_view_state.h"
#include "app/viewmodels/winner_match.h"
#include "engine/vec_bridge/normalized_rect.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::app {

// A built-in sample image the empty canvas offers.
struct SampleFixture {
    std::string label;
    std::string filename;

    friend bool operator==(const SampleFixture&, const SampleFixture&) = default;
};

class StudioViewModel : public QObject {
    Q_OBJECT

  public:
    // Takes every service for its lifetime. Throws std::invalid_argument naming the first one
    // missing. Starts nothing: the engine starts with startup().
    explicit StudioViewModel(StudioViewModelServices services, QObject* parent = nullptr);
    ~StudioViewModel() override;

    StudioViewModel(const StudioViewModel&) = delete;
    StudioViewModel& operator=(const StudioViewModel&) = delete;

    // ---- owned services ----

    StudioEngineBackend& nativeBackend() const;
    BrandPaletteStore& paletteStore() const;
    FolderWatcher& folderWatcher() const;
    TraceElapsedClock& traceClock() const;
    ThumbnailStore& thumbnails() const;
    // The desktop, for the views' own reaches into it that change no studio state (copies to the
    // clipboard, revealing a file in the file manager).
    DesktopIntegrations& desktop() const;

    // ---- the history (sessionsChanged) ----

    const std::vector<SessionItem>& sessions() const { return s_.sessions; }
    HistoryFilter historyFilter() const { return s_.historyFilter; }
    void setHistoryFilter(HistoryFilter filter);
    const std::set<QUuid>& dismissedQABannerSessionIDs() const { return s_.dismissedQABannerSessionIDs; }
    const std::set<QUuid>& missingModelFallbackSessionIDs() const {
        return s_.missingModelFallbackSessionIDs;
    }
    // The session with the id; null when the history has none.
    const SessionItem* sessionWithID(const QUuid& id) const;
    // With the filter on "Needs QA": the sessions marked for review or failed, in list order.
    std::vector<const SessionItem*> visibleSessions() const;
    // Sessions marked for review or failed, whatever the filter.
    std::int64_t needsQACount() const;

    // ---- the selection (selectionChanged) ----

    const std::optional<QUuid>& selectedSessionID() const { return s_.selectedSessionID; }
    // Views may assign it (the history list). Every change of the selected id runs
    // handleSelectedSessionChanged() itself; a view need not call it.
    void setSelectedSessionID(const std::optional<QUuid>& id);
    // The session with the selected id; without one, the first of the list. Null when none.
    const SessionItem* selectedSession() const;
    // The selected session's candidate at its index, clamped to the list; null without one.
    const CandidateDTO* selectedCandidate() const;
    // The selected candidate's editable state; null without one.
    const CandidateSessionState* activeCandidateState() const;
    // What the canvas shows: the streamed SVG while the selected session is traced, else the
    // active candidate's edited SVG, else the selected candidate's SVG.
    std::optional<std::string> displayedSVGText() const;
    // Whether the selection has a finished candidate's SVG to save, export or copy: the active
    // candidate's edited SVG, else the selected candidate's. A running trace's partial drawing is
    // not one.
    bool hasExportableSVG() const;

    // ---- the queue (queueChanged) ----

    const std::vector<QueuedTrace>& pendingQueue() const { return s_.pendingQueue; }
    std::int64_t pendingQueueCount() const { return static_cast<std::int64_t>(s_.pendingQueue.size()); }
    // 1 for the next trace to run; none for a session that is not queued (the running one too).
    std::optional<std::int64_t> queuePosition(const QUuid& sessionID) const;

    // ---- trace options (optionsChanged) ----

    TraceMode selectedMode() const { return s_.selectedMode; }
    const std::optional<TraceMode>& pendingModeSwitch() const { return s_.pendingModeSwitch; }
    bool colorSnapEnabled() const { return s_.colorSnapEnabled; }
    const std::optional<bool>& pendingColorSnapValue() const { return s_.pendingColorSnapValue; }
    bool autoVisionBGRemoval() const { return s_.autoVisionBGRemoval; }
    void setAutoVisionBGRemoval(bool on);
    double qaMinSSIM() const { return s_.qaMinSSIM; }
    void setQaMinSSIM(double gate);
    bool autoFallbackFacetor() const { return s_.autoFallbackFacetor; }
    void setAutoFallbackFacetor(bool on);
    bool includeRegMarks() const { return s_.includeRegMarks; }
    void setIncludeRegMarks(bool on);

    // ---- the running trace (runStateChanged; the live counters liveProgressChanged) ----

    bool isRunning() const { return s_.isRunning; }
    const std::optional<QUuid>& activeSessionID() const { return s_.activeSessionID; }
    // Whether a trace runs and it is this session's.
    bool isTracing(const QUuid& sessionID) const { return s_.isRunning && s_.activeSessionID == sessionID; }
    const std::optional<std::string>& activeJobId() const { return s_.activeJobId; }
    const std::string& stageLabel() const { return s_.stageLabel; }
    std::int64_t liveTokens() const { return s_.liveTokens; }
    double liveTPS() const { return s_.liveTPS; }
    // Published at most ten times a second; the last of a run always.
    const std::optional<std::string>& livePartialSVG() const { return s_.livePartialSVG; }
    // The engine the canvas and the inspector name for the current work.
    std::string activeBackendDescription() const;
    // Whether the on-device model does the current work (the telemetry bar reads this, never the
    // description's text).
    bool isModelBackendActive() const;

    // ---- the canvas and the window (canvasChanged) ----

    CanvasDisplayMode canvasMode() const { return s_.canvasMode; }
    void setCanvasMode(CanvasDisplayMode mode);
    CanvasBackdrop canvasBackdrop() const { return s_.canvasBackdrop; }
    void setCanvasBackdrop(CanvasBackdrop backdrop);
    // The backdrop to draw, never `automatic`: for automatic, from the brightness of the artwork's
    // colours, else from the system's dark or light appearance.
    CanvasBackdrop resolvedCanvasBackdrop() const;
    bool fitToWindow() const { return s_.fitToWindow; }
    double zoomScale() const { return s_.zoomScale; }
    const std::optional<std::string>& hoveredLayerID() const { return s_.hoveredLayerID; }
    void setHoveredLayerID(const std::optional<std::string>& layerID);
    bool regionSelectMode() const { return s_.regionSelectMode; }
    const std::optional<NormalizedRect>& pendingRegionRect() const { return s_.pendingRegionRect; }
    bool isRetracingRegion() const { return s_.isRetracingRegion; }
    bool isWindowDropTargeted() const { return s_.isWindowDropTargeted; }
    void setIsWindowDropTargeted(bool targeted);
    bool showInspector() const { return s_.showInspector; }
    void setShowInspector(bool shown);
    InspectorTab inspectorTab() const { return s_.inspectorTab; }
    void setInspectorTab(InspectorTab tab);

    // ---- the code preview (codePreviewChanged) ----

    CodeExportFormat codeFormat() const { return s_.codeFormat; }
    void setCodeFormat(CodeExportFormat format);
    const std::string& codePreviewText() const { return s_.codePreviewText; }
    const std::optional<std::string>& codePreviewError() const { return s_.codePreviewError; }

    // ---- notices (noticesChanged) ----

    const std::optional<ToastNotice>& toastNotice() const { return s_.toastNotice; }
    const std::optional<std::string>& errorBanner() const { return s_.errorBanner; }
    void setErrorBanner(const std::optional<std::string>& message);

    // ---- busy flags (busyChanged) ----

    bool isCollectingFiles() const { return s_.isCollectingFiles; }
    bool isIsolatingVision() const { return s_.isIsolatingVision; }
    bool isRunningLocalRetype() const { return s_.isRunningLocalRetype; }
    bool isApplyingCutReady() const { return s_.isApplyingCutReady; }
    bool isOutliningText() const { return s_.isOutliningText; }
    bool isRevertingText() const { return s_.isRevertingText; }
    bool isApplyingPreset() const { return s_.isApplyingPreset; }
    bool isExportingFile() const { return s_.isExportingFile; }
    bool isTestingBridge() const { return s_.isTestingBridge; }
    bool isInstallingQuickAction() const { return s_.isInstallingQuickAction; }

    // ---- undo (sessionsChanged) ----

    bool canUndo() const;
    bool canRedo() const;

    // ---- the settings window (settingsChanged) ----

    SettingsTab settingsTab() const { return s_.settingsTab; }
    void setSettingsTab(SettingsTab tab);
    bool figmaLoopbackEnabled() const { return s_.figmaLoopbackEnabled; }
    const std::vector<PresetInfo>& availablePresets() const { return s_.availablePresets; }
    bool quickActionInstalled() const { return s_.quickActionInstalled; }
    const std::optional<std::string>& installedCLIPath() const { return s_.installedCLIPath; }
    const std::optional<std::string>& watchConfigError() const { return s_.watchConfigError; }
    void setWatchConfigError(const std::optional<std::string>& message);
    const WatchRecipe& watchRecipe() const { return s_.watchRecipe; }
    // Every assignment stores the recipe; while a folder is watched, a change of the subfolder
    // switch or of the output folder restarts the watch.
    virtual void setWatchRecipe(const WatchRecipe& recipe);
    // Installed font families, read on first use and kept.
    const std::vector<std::string>& availableSystemFonts() const;

    // ---- models and engine (modelsChanged; the engine's own state servicesChanged) ----

    const std::optional<ModelsStatusDTO>& modelsStatus() const { return s_.modelsStatus; }
    const std::optional<ModelDownloadProgressDTO>& activeDownloadProgress() const {
        return s_.activeDownloadProgress;
    }
    bool isDownloadingModel() const { return s_.isDownloadingModel; }
    const std::optional<std::string>& modelDownloadError() const { return s_.modelDownloadError; }
    void setModelDownloadError(const std::optional<std::string>& message);
    const std::optional<double>& downloadSpeedBytesPerSec() const { return s_.downloadSpeedBytesPerSec; }
    const std::optional<double>& downloadETASeconds() const { return s_.downloadETASeconds; }
    // "Q8" or "BF16": the active model's, else the ready engine's, else "Q8".
    std::string activePrecisionLabel() const;
    bool isActiveAIModelDownloaded() const;
    // The menu-bar extra's engine line.
    std::string menuBarEngineSummary() const;
    // Physical memory in whole gigabytes (2^30 bytes), halves away from zero.
    std::int64_t systemMemoryGB() const;

    // ---- samples ----

    // Of the five built-in samples, those whose file is in the fixtures folder, in menu order.
    std::vector<SampleFixture> availableSampleFixtures() const;
    // The sample's location in the fixtures folder (not checked); none without a fixtures folder.
    std::optional<std::filesystem::path> sampleFixtureURL(const std::string& filename) const;

    // ---- window links ----

    // The main window: while one is set, Undo and Redo of edits act only while it is the active
    // window.
    void setMainWindow(QObject* window);
    QObject* mainWindow() const { return mainWindow_.data(); }
    // How openSettings() shows the settings window.
    void setOpenSettingsHandler(std::function<void()> handler);

    // ---- helpers ----

    // The WCAG relative luminance (0...1) of "#rgb" or "#rrggbb" (the "#" optional, blanks
    // around ignored); none for any other text.
    static std::optional<double> relativeLuminance(const std::string& hex);
    // Whether two folders are the same once made absolute with their links resolved.
    static bool isOutputDirSameAsWatched(const std::filesystem::path& output,
                                         const std::filesystem::path& watched);

    // ==== operations ====

    // ---- life ----

    // Starts the engine unless it runs, and refreshes the model status. Called each time the main
    // window is shown.
    virtual void startup();
    // Stops the trace, the region re-trace, the download, the folder watcher, the clock and the
    // engine. The object is not used afterwards.
    virtual void shutdown();
    virtual void syncSelectedModeWithActiveSession();
    virtual void openSettings(SettingsTab tab);

    // ---- the queue ----

    // Files and folders (looked through, subfolders too, off the GUI thread); every image among
    // them becomes a session at the top of the history and a trace at the end of the queue. The
    // title applies when exactly one image is found; the mode defaults to selectedMode().
    virtual void enqueueFiles(const std::vector<std::filesystem::path>& locations,
                              const std::optional<std::filesystem::path>& watchedRoot = std::nullopt,
                              const std::optional<TraceMode>& modeOverride = std::nullopt,
                              const std::optional<std::string>& customTitle = std::nullopt);
    virtual void openFilesDialog();
    virtual void openFolderDialog();
    virtual void pasteFromClipboard();
    virtual void captureScreenRegion();
    virtual void enqueueDroppedImageData(const std::vector<std::uint8_t>& bytes);
    virtual void loadSampleFixture(const std::string& filename);
    virtual void cancelQueuedSession(const QUuid& sessionID);
    virtual void cancelActiveJob();
    virtual void requestModeSwitch(TraceMode mode);
    virtual void confirmPendingModeSwitch();
    virtual void cancelPendingModeSwitch();
    virtual void retraceCurrentSession(const std::optional<TraceMode>& mode = std::nullopt);
    virtual void deleteSession(const QUuid& sessionID, bool allowUndo);
    virtual void undoLastSessionDelete();

    // ---- canvas and notices ----

    virtual void zoomIn();
    virtual void zoomOut();
    virtual void applyZoomMultiplier(double multiplier);
    virtual void zoomFit();
    virtual void cycleCanvasBackdrop();
    virtual void showToast(const std::string& message, ToastStyle style,
                           const std::optional<std::string>& actionLabel = std::nullopt);
    virtual void dismissMissingModelFallbackBanner(const QUuid& sessionID);
    virtual void dismissQABanner(const QUuid& sessionID);

    // ---- candidates, edits and undo ----

    virtual void selectCandidate(std::int64_t index);
    virtual void handleSelectedSessionChanged();
    virtual void refreshFabricationPreflight();
    virtual void setColorOverride(const std::string& originalHex, const std::string& newHex);
    virtual void setTextOverride(std::int64_t index, const std::string& newText,
                                 const std::optional<std::string>& originalContent);
    virtual void setTextFontOverride(std::int64_t index, const std::string& fontFamily);
    virtual void toggleLayerVisibility(const std::string& layerID);
    virtual void showAllLayers();
    virtual void setStripBackground(bool strip);
    virtual void setMonochromeCurrentColor(bool on);
    virtual void setUseCSSVars(bool on);
    virtual void setSpotColorLimit(const std::optional<std::int64_t>& maxColors);
    virtual void applyBrandPalette(const std::optional<BrandPalette>& palette);
    virtual void resetSwatchOverridesOnly();
    virtual void resetBrandColorRules();
    virtual void resetAllEdits();
    virtual void undoActiveEdits();
    virtual void redoActiveEdits();

    // ---- text, colour snap and subject ----

    virtual void runLocalRetype();
    virtual void revertTextToPaths(std::int64_t index);
    virtual void outlineAllText();
    virtual void requestColorSnapToggle(bool on);
    virtual void confirmPendingColorSnapRetrace();
    virtual void cancelPendingColorSnapRetrace();
    virtual void isolateSubjectWithVision();
    virtual void revertVisionBackground();
    virtual void overrideAutoRoute();

    // ---- file exports ----

    virtual void saveSVGFile();
    virtual void savePNGFile(int scale);
    virtual void savePDFFile();
    virtual void saveTimelapseGIF();
    virtual void saveDXFFile();
    virtual void saveEPSFile();
    virtual void saveSeparationsZIP();
    virtual void exportAllSVGsToFolder();

    // ---- code preview and copies ----

    virtual void refreshCodePreview();
    virtual void copyCurrentCode();
    virtual void copyCodeFormat(CodeExportFormat format, bool switchToCodeView);
    virtual void copyForFigma();

    // ---- region re-trace ----

    virtual void setRegionSelectMode(bool on);
    virtual void toggleRegionSelectMode();
    virtual void selectRegionForRetrace(const NormalizedRect& rect);
    virtual void cancelPendingRegion();
    virtual void executeRegionRetrace(TraceMode mode);
    virtual void cancelActiveRegionRetrace();
    virtual void notifyRegionTooSmall();

    // ---- presets and cut-ready ----

    virtual void updateCutPreferences(bool closeOpenPaths, double simplifyTolerance,
                                      const std::optional<bool>& expandStrokes,
                                      const std::optional<bool>& weldSameColor,
                                      const std::optional<bool>& knockoutOverlaps,
                                      const std::optional<bool>& outlineTextOnCut);
    virtual void updateExportOptions(const std::optional<std::string>& physicalWidthText,
                                     const std::optional<std::string>& dxfUnits,
                                     const std::optional<std::string>& dxfVersion,
                                     const std::optional<bool>& epsCMYK);
    virtual void updatePresetOptions(const std::optional<std::string>& presetID,
                                     const std::optional<std::int64_t>& maxColors,
                                     const std::optional<bool>& includeUnderbase,
                                     const std::optional<double>& chokePt,
                                     const std::optional<std::string>& variant);
    virtual void applySelectedPresetPreview();
    virtual void exportSelectedPresetBundle();
    virtual void applyCutReadyOptimization();

    // ---- watch folder ----

    virtual void startWatchingFolder();
    virtual void stopWatchingFolder();
    virtual void toggleWatchOutputFormat(WatchOutputFormat format);
    virtual void chooseWatchOutputDirectory();
    virtual void resetWatchOutputDirectory();
    virtual void copyEquivalentWatchCLICommand();

    // ---- models, bridge and installers ----

    virtual void refreshModelsStatus();
    virtual void startModelDownload(const std::string& precision);
    virtual void cancelModelDownload();
    virtual void deleteModelWeights(const std::string& precision);
    virtual void revealModelCache(const std::string& precision);
    virtual void switchModelPrecision(const std::string& precision);
    virtual void toggleFigmaLoopback(bool allow);
    virtual void testLocalBridge();
    virtual void installQuickActionFromSettings();
    virtual void installCLIToolFromSettings();
    virtual void refreshCLIStatus();

  signals:
    void changed();
    void sessionsChanged();
    void selectionChanged();
    void queueChanged();
    void optionsChanged();
    void runStateChanged();
    void liveProgressChanged();
    void canvasChanged();
    void codePreviewChanged();
    void noticesChanged();
    void busyChanged();
    void settingsChanged();
    void modelsChanged();
    // The engine backend, the palette store or the folder watcher changed.
    void servicesChanged();

  protected:
    // Sets any published state at once, for the recording fake; every part's signal and
    // changed() follow. Runs no reaction (no selection handling, no recipe storing).
    void scriptViewState(const std::function<void(StudioViewState&)>& edit);

  private:
    struct Internals;
    friend class StudioViewModelProbe;  // the view model's own tests

    enum class Part {
        sessions,
        selection,
        queue,
        options,
        runState,
        liveProgress,
        canvas,
        codePreview,
        notices,
        busy,
        settings,
        models
    };
    void publish(Part part);
    template <class T>
    void assign(T& field, const T& value, Part part) {
        field = value;
        publish(part);
    }
    void publishSelectedSessionID(const std::optional<QUuid>& id);

    // ---- start-up ----
    void requireServices() const;
    void loadPersistedSettings();
    void forwardServiceChanges();

    // ---- the queue ----
    void finishCollection();
    void makeQueuedSessions();
    struct Intake;
    void makeSessions(Intake& intake, std::size_t count);
    void readPixelSizeLater(const QUuid& sessionID, const std::filesystem::path& url);
    void enqueueIncomingImage(const IncomingImage& incoming, int& counter, const std::string& titlePrefix);
    void processNextIfNeeded();
    void finishRunUI(const std::optional<std::string>& error, const std::optional<QUuid>& sessionID);
    SessionItem* sessionWithID(const QUuid& id);
    void selectFirstSessionOrNothing();
    void resetQAFilterWhenNothingNeedsQA();

    // ---- the streaming trace ----
    void startStreamingTrace(const QUuid& sessionID, const std::filesystem::path& url, TraceMode mode);
    void isolateSubjectThenConvert(const QUuid& runToken, const QUuid& sessionID,
                                   const std::filesystem::path& url, TraceMode mode);
    void convertForRun(const QUuid& runToken, const QUuid& sessionID, const std::filesystem::path& url,
                       TraceMode mode);
    void runProgressArrived(const NativePipelineProgress& event, const QUuid& runToken,
                            const QUuid& sessionID, TraceMode mode, const std::string& capturedPrecision);
    void publishPartialSVG(std::string partialSVG);
    void endRunAfterCancellation(const QUuid& runToken);
    bool isCurrentRun(const QUuid& runToken) const;

    // ---- results ----
    void applyCompletedResult(const CompleteResultDTO& result, const QUuid& sessionID, TraceMode mode);
    void writeWatchRecipeOutputs(const SessionItem& session, const CandidateDTO& winner,
                                 const std::filesystem::path& watchedRoot);
    void stopRegionRetrace();
    void announce(const std::string& message, AnnouncementPriority priority) const;

    // ---- edits ----
    struct CandidateRef {
        QUuid sessionID;
        std::string candidateName;
        friend bool operator==(const CandidateRef&, const CandidateRef&) = default;
        friend bool operator<(const CandidateRef& a, const CandidateRef& b) {
            return a.sessionID < b.sessionID ||
                   (a.sessionID == b.sessionID && a.candidateName < b.candidateName);
        }
    };
    std::optional<CandidateRef> activeCandidateRef() const;
    CandidateSessionState* candidateState(const CandidateRef& ref);
    void modifyActiveCandidateState(std::uint64_t debounceMs, const std::optional<std::string>& coalesceGroup,
                                    bool recordUndo,
                                    const std::function<void(CandidateSessionState&)>& mutate);
    void pushUndoSnapshot(CandidateSessionState& state, const CandidateRef& ref,
                          const std::optional<std::string>& coalesceGroup);
    void scheduleRender(const CandidateRef& ref, std::uint64_t debounceMs);
    void renderCandidate(const CandidateRef& ref, std::uint64_t generation);
    void cancelRender(const CandidateRef& ref);
    void stepEditHistory(EditCommand command);
    void newBaseRevision(CandidateSessionState& state);

    // The fully edited SVG of the active candidate, its edits applied synchronously; pending
    // renders of that candidate are dropped. Callers that bake or export stop on a failure and
    // show its message in the error banner.
    struct EditFlush {
        enum class Outcome { noCandidate, flushed, failed };
        Outcome outcome = Outcome::noCandidate;
        std::string svgText;  // flushed: the edited SVG
        std::string error;    // failed: why the edits could not be applied
    };
    EditFlush flushPendingEditsSync();

    // ---- baked outcomes ----
    // An operation that replaces a candidate's whole document (text recovery, outlining, a
    // region re-trace, a preset preview, cut-ready) holds the candidate for its run: a second one
    // on the same candidate is refused (none) until the first ends. The ticket remembers the
    // base the operation started from.
    struct WholeDocumentTicket {
        CandidateRef candidate;
        std::uint64_t baseRevision = 0;
    };
    std::optional<WholeDocumentTicket> beginWholeDocumentOperation();
    void endWholeDocumentOperation(const WholeDocumentTicket& ticket);
    // Installs the outcome as the candidate's new base with one undo step. Nothing, and false,
    // when the session or candidate is gone or its base changed since the ticket was taken.
    bool applyBakedOutcome(const WholeDocumentTicket& ticket, const std::string& newBaseSVG,
                           const ApplyEditsResponse& applied,
                           const std::optional<FabricationAuditDTO>& preflight,
                           const std::optional<std::vector<std::string>>& presetWarnings,
                           const std::optional<std::vector<PresetColorSpec>>& presetColorSpecs);

    // ---- the operations that replace a candidate's document (text, region, preset, cut-ready) ----
    // The selected candidate held for such an operation, its pending edits applied: the ticket
    // and the document to work on. None while a trace runs or the busy flag is set, without a
    // candidate (all silently), when another such operation holds it (an info toast says so) or
    // when the edits cannot be applied (the error banner says why). The busy flag, when given, is
    // set.
    struct WholeDocumentStart {
        WholeDocumentTicket ticket;
        std::string svgText;
    };
    std::optional<WholeDocumentStart> startWholeDocumentRun(bool StudioViewState::*busyFlag);
    // Releases the candidate and clears the busy flag; every path of such an operation ends here.
    void endWholeDocumentRun(const WholeDocumentTicket& ticket, bool StudioViewState::*busyFlag);
    // Bakes the outcome and shows the success toast; an info toast when the candidate's document
    // changed meanwhile and nothing was installed.
    void installWholeDocument(const WholeDocumentTicket& ticket, const std::string& newBaseSVG,
                              const ApplyEditsResponse& applied, const std::optional<FabricationAuditDTO>& preflight,
                              const std::optional<std::vector<std::string>>& presetWarnings,
                              const std::optional<std::vector<PresetColorSpec>>& presetColorSpecs,
                              const std::string& successToast);
    // The document rendered with only the candidate's hidden layers hidden (and the retyped text
    // nodes given turned back into paths).
    QFuture<ApplyEditsResponse> hiddenLayerPass(const WholeDocumentTicket& ticket, const std::string& svgText,
                                                const std::set<std::int64_t>& revertRetypeIndices = {});

    // Changes stored options of the selected candidate: no undo step, no render.
    void storeCandidateOptions(const std::function<void(CandidateSessionState&)>& store);
    // The preset request of the candidate's preset options.
    PresetSpec currentPresetSpec(const CandidateSessionState& state) const;

    // ---- exports and copies ----
    // What an export or a copy writes: the selected candidate's edited document, with the edits
    // not rendered yet applied first (the error banner says why when they cannot be), else the
    // selected candidate's SVG; never a running trace's partial SVG.
    std::optional<std::string> exportableSVG();
    // The computing exports: bytes from the engine, then the save panel; `isExportingFile` holds
    // meanwhile.
    using ExportBytes = QFuture<std::vector<std::uint8_t>>;
    void exportThroughSavePanel(const std::string& defaultName, const SaveFileType& type,
                                const std::function<ExportBytes(const std::string& svgText)>& make);
    void saveExportedBytes(ExportBytes bytes, const std::string& defaultName, const SaveFileType& type);
    void handleSavePanelResult(const SaveResult& result);
    void showCodePreview(const std::string& text);
    void generateCodePreview(const std::string& svgText, CodeExportFormat format,
                             std::function<void(bool generated)> then);

    // ---- region re-trace and model download ----
    void endRegionRetrace(bool keepSelection);
    void clearDownloadState();
    // A model operation's new status stored and the toast shown, or its failure given to `fail`.
    void takeModelsStatus(QFuture<ModelsStatusDTO> status, const std::string& toast, ToastStyle style,
                          std::function<void(const std::string& error)> fail);
    void handleDownloadEvent(std::uint64_t run, const std::string& precision, const ModelDownloadStreamEvent& event);

    // ---- watch folder ----
    void restartWatcherIfActive();
    bool isWatchActive() const;
    FolderWatcher::NewFilesCallback watchCallback(const std::filesystem::path& watched);
    void enqueueWatchedFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& watchedRoot);
    void handleWatchProblem(const FolderWatchProblem& problem);
    // The folder watcher stores the file's fingerprint: the conversion of a watched file ended.
    void watchedConversionEnded(const SessionItem& session);

    // ---- stored settings ----
    WatchRecipe loadWatchRecipe() const;
    void saveWatchRecipe(const WatchRecipe& recipe);
    bool loadFigmaLoopbackEnabled() const;

    StudioViewState s_;
    std::unique_ptr<Internals> in_;
    QPointer<QObject> mainWindow_;
};

}  // namespace qv::app
