#pragma once
// Everything the view model publishes, in one value: the history and its queue, the trace options,
// the running trace, the canvas, the code preview, the notices, the busy flags and the settings
// window's state. The view model owns one and reads it out through its accessors; the recording
// fake (app/viewmodels/testing) lets a view test set it directly. Start values are the studio's at
// every launch: none of these options is stored, except the three settings the view model loads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QUuid>

#include "app/model/interface_enums.h"
#include "app/model/session_state.h"
#include "app/model/status_records.h"
#include "app/model/watch_recipe.h"
#include "engine/vec_bridge/normalized_rect.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::app {

// A trace waiting in the queue: its session, the image it reads and the mode it runs in.
struct QueuedTrace {
    QUuid sessionID;
    std::filesystem::path url;
    TraceMode mode = TraceMode::automatic;

    friend bool operator==(const QueuedTrace&, const QueuedTrace&) = default;
};

struct StudioViewState {
    // ---- the history (sessionsChanged) ----
    std::vector<SessionItem> sessions;  // newest first
    HistoryFilter historyFilter = HistoryFilter::all;
    std::set<QUuid> dismissedQABannerSessionIDs;
    std::set<QUuid> missingModelFallbackSessionIDs;

    // ---- the selection (selectionChanged); absent: the first session of the list ----
    std::optional<QUuid> selectedSessionID;

    // ---- the queue (queueChanged); not observable in the original, read while views rebuild ----
    std::vector<QueuedTrace> pendingQueue;  // the next to run first

    // ---- trace options (optionsChanged) ----
    TraceMode selectedMode = TraceMode::automatic;
    std::optional<TraceMode> pendingModeSwitch;
    bool colorSnapEnabled = true;
    std::optional<bool> pendingColorSnapValue;
    bool autoVisionBGRemoval = false;
    double qaMinSSIM = 0.95;
    bool autoFallbackFacetor = true;
    bool includeRegMarks = true;

    // ---- the running trace (runStateChanged, liveProgressChanged) ----
    bool isRunning = false;
    std::optional<QUuid> activeSessionID;
    std::optional<std::string> activeJobId;  // always absent: a run's job id is its result's
    std::string stageLabel;
    std::int64_t liveTokens = 0;
    double liveTPS = 0;
    std::optional<std::string> livePartialSVG;

    // ---- the canvas and the window's layout (canvasChanged) ----
    CanvasDisplayMode canvasMode = CanvasDisplayMode::vector;
    CanvasBackdrop canvasBackdrop = CanvasBackdrop::automatic;
    bool fitToWindow = true;
    double zoomScale = 1.0;
    std::optional<std::string> hoveredLayerID;
    bool regionSelectMode = false;
    std::optional<NormalizedRect> pendingRegionRect;
    bool isRetracingRegion = false;
    bool isWindowDropTargeted = false;
    bool showInspector = true;
    InspectorTab inspectorTab = InspectorTab::layers;

    // ---- the code preview (codePreviewChanged) ----
    CodeExportFormat codeFormat = CodeExportFormat::svg;
    std::string codePreviewText;
    std::optional<std::string> codePreviewError;

    // ---- notices (noticesChanged) ----
    std::optional<ToastNotice> toastNotice;
    std::optional<std::string> errorBanner;

    // ---- busy flags (busyChanged); each true while its operation runs ----
    bool isCollectingFiles = false;  // dropped or opened files are being looked through
    bool isIsolatingVision = false;
    bool isRunningLocalRetype = false;
    bool isApplyingCutReady = false;
    bool isOutliningText = false;
    bool isRevertingText = false;
    bool isApplyingPreset = false;
    bool isExportingFile = false;
    bool isTestingBridge = false;
    bool isInstallingQuickAction = false;

    // ---- the settings window (settingsChanged) ----
    SettingsTab settingsTab = SettingsTab::models;
    bool figmaLoopbackEnabled = false;  // requests without the bridge's token are refused
    std::vector<PresetInfo> availablePresets;
    bool quickActionInstalled = false;
    std::optional<std::string> installedCLIPath;
    std::optional<std::string> watchConfigError;
    WatchRecipe watchRecipe;

    // ---- models (modelsChanged) ----
    std::optional<ModelsStatusDTO> modelsStatus;
    std::optional<ModelDownloadProgressDTO> activeDownloadProgress;
    bool isDownloadingModel = false;
    std::optional<std::string> modelDownloadError;
    std::optional<double> downloadSpeedBytesPerSec;
    std::optional<double> downloadETASeconds;
};

}  // namespace qv::app
