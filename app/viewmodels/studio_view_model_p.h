#pragma once
// The view model's working state that no view reads: the services it owns, the run token and stop
// of the running trace, the timers, the undo bookkeeping and the pending renders. Private to the
// view model's own files.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QUuid>

#include "app/services/serial_worker.h"
#include "app/viewmodels/studio_view_model.h"
#include "engine/conversion/machine_presets.h"

namespace qv::app {

// Drops a candidate's palette lock, colour, text and font overrides, spot limit, monochrome and
// CSS-variable output: what a new base (a bake) and Reset All both leave behind.
inline void clearColourAndTextEdits(CandidateSessionState& state) {
    state.selectedPaletteID.reset();
    state.colorOverrides.clear();
    state.textOverrides.clear();
    state.fontOverrides.clear();
    state.fontWeightOverrides.clear();
    state.targetPalette.reset();
    state.maxColors.reset();
    state.monochromeCurrentColor = false;
    state.useCSSVars = false;
}

// The engine job a session's result is kept under; none before its first result.
inline std::optional<std::string> resultJobID(const SessionItem& session) {
    return session.result ? std::optional<std::string>(session.result->jobId) : std::nullopt;
}

// The last component of a folder's path, also when the path ends in a separator: what the
// notices call the folder.
inline std::string folderName(const std::filesystem::path& folder) {
    const std::filesystem::path normal = folder.lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).filename().string();
}

// The units of a preset's physical size when no width is typed: those its machine works in,
// inches for any other id.
inline std::string presetUnitsWithoutWidth(const std::string& presetID) {
    return isMachinePresetID(presetID) ? presetDefaultUnits(presetID) : "in";
}

// Images found in one enqueue, waiting to become sessions.
struct StudioViewModel::Intake {
    std::vector<std::filesystem::path> files;  // sorted
    std::size_t made = 0;                      // files that are sessions already
    std::optional<std::filesystem::path> watchedRoot;
    TraceMode mode = TraceMode::automatic;
    std::optional<std::string> customTitle;
};

struct StudioViewModel::Internals {
    explicit Internals(StudioViewModelServices given) : services(std::move(given)) {}

    StudioViewModelServices services;

    // ---- intake: folders are looked through and dropped image data is decoded off the GUI
    // thread, one request after another, so that they arrive in the order they were made ----
    SerialWorker intake;
    int collectionsUnderWay = 0;
    std::deque<Intake> intakes;
    bool intakeStepPosted = false;
    int clipboardImageCounter = 0;
    int captureImageCounter = 0;
    int droppedImageCounter = 0;
    // Pixel sizes read since the sessions were last published.
    int pixelSizesToPublish = 0;

    // ---- the running trace ----
    std::optional<QUuid> activeRunToken;
    std::stop_source workerStop;
    // Partial SVG is held back so that the canvas sees at most ten a second; the last one of a
    // run is always published when its time comes.
    std::optional<StudioClock::TimePoint> lastPartialPublished;
    std::optional<std::string> heldPartialSVG;
    std::unique_ptr<StudioTimer> partialTimer;

    // ---- notices and deletion ----
    std::unique_ptr<StudioTimer> toastTimer;
    struct DeletedSession {
        SessionItem item;
        std::size_t index = 0;
    };
    std::optional<DeletedSession> lastDeletedSession;

    // ---- the code preview: only the latest generation's answer is shown ----
    std::uint64_t codePreviewGeneration = 0;
    std::stop_source codePreviewStop;
    // What the code in the preview was made from, so a copy of the same document copies it as
    // it is.
    struct CodeRequest {
        std::string svgText;
        CodeExportFormat format = CodeExportFormat::svg;
        std::string name;
        friend bool operator==(const CodeRequest&, const CodeRequest&) = default;
    };
    std::optional<CodeRequest> codePreviewMadeFrom;

    // ---- the region re-trace and the model download: each run has a token, so that a
    // stopped run's late answer never touches a newer one ----
    std::uint64_t nextRunToken = 1;
    struct RegionRun {
        std::uint64_t token = 0;
        WholeDocumentTicket ticket;
        NormalizedRect rect;
    };
    std::optional<RegionRun> regionRun;
    std::stop_source regionRetraceStop;
    std::optional<std::uint64_t> downloadRun;
    std::optional<StudioClock::TimePoint> downloadStartedAt;
    std::stop_source modelDownloadStop;

    // ---- the watch recipe's outputs are rendered and written here, one file after another ----
    SerialWorker watchOutputs;

    // ---- edits: one pending render per candidate, so that an edit of one candidate never
    // drops another's render; a failed one stays until the next, so that a candidate listed here
    // is one whose edited SVG lacks some of its edits ----
    struct PendingRender {
        std::uint64_t generation = 0;
        std::unique_ptr<StudioTimer> delay;
        std::stop_source stop;
    };
    std::map<CandidateRef, PendingRender> renders;
    std::uint64_t nextRenderGeneration = 1;
    // The undo coalescing of each candidate: the group of its last snapshot and when that group
    // last recorded or extended it.
    struct CoalesceMark {
        std::optional<std::string> group;
        StudioClock::TimePoint time;
    };
    std::map<CandidateRef, CoalesceMark> coalescing;
    // Base revisions come from one counter, so that a candidate of a new result never shares one
    // with the candidate it replaced.
    std::uint64_t nextBaseRevision = 1;
    std::set<CandidateRef> wholeDocumentOperations;

    // ---- the fabrication preflight: only the latest one's answer is stored ----
    std::uint64_t preflightGeneration = 0;
    std::stop_source preflightStop;

    std::optional<std::vector<std::string>> systemFonts;
    std::function<void()> openSettingsHandler;
    bool shutDown = false;
};

}  // namespace qv::app
