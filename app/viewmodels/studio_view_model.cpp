/*
 * Builds the studio's view model and serves most of what the views read. The constructor checks
 * that the required services are present, loads the stored and system start values, and wires
 * service signals into the model's own. publish maps each part of the view state to its signal and
 * always follows it with the general changed signal. The setters hand a field, its new value and
 * its part to assign. The derived getters compute the selected session and candidate, the
 * displayed SVG, backend and precision labels and the engine summary from the state and the
 * engine. startup and shutdown drive the services, and the watch recipe is kept as JSON text in
 * settings.
 */
#include "app/viewmodels/studio_view_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QMetaObject>
#include <QString>

#include <nlohmann/json.hpp>

#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace {

// The settings key under which the watch recipe is stored as JSON text; loadWatchRecipe and
// saveWatchRecipe both use it, so a new key would leave a stored recipe unread.
constexpr const char* kWatchRecipeKey = "quorvel.watchRecipe.v1";
// The bridge's port as the menu bar names it before the bridge has one.
constexpr const char* kPreferredPortText = "47821";

// A session counts for the QA filter and for needsQACount when it is flagged for review or carries
// an error message; one with both still counts once.
bool needsQA(const SessionItem& session) {
    return session.needsQAReview || session.errorMessage.has_value();
}

}  // namespace

StudioViewModel::StudioViewModel(StudioViewModelServices services, QObject* parent)
    : QObject(parent), in_(std::make_unique<Internals>(std::move(services))) {
    // This runs first so that the loading and wiring steps below never dereference an absent
    // service; a missing one makes the constructor throw invalid_argument.
    requireServices();
    loadPersistedSettings();
    forwardServiceChanges();
}

StudioViewModel::~StudioViewModel() = default;

void StudioViewModel::requireServices() const {
    const StudioViewModelServices& s = in_->services;
    // Pointer services are tested against null and the callable ones through their conversion to
    // bool; each entry's name goes into the error text.
    const std::pair<bool, const char*> required[] = {
        {s.settings != nullptr, "settings"},
        {s.engine != nullptr, "engine backend"},
        {s.paletteStore != nullptr, "palette store"},
        {s.folderWatcher != nullptr, "folder watcher"},
        {s.traceClock != nullptr, "trace clock"},
        {s.subjectIsolation != nullptr, "subject isolation"},
        {s.thumbnails != nullptr, "thumbnail store"},
        {s.desktop != nullptr, "desktop integrations"},
        {s.fileManagerAction != nullptr, "file-manager action"},
        {s.vectorPDF != nullptr, "vector PDF export"},
        {s.windowing != nullptr, "windowing"},
        {s.clock != nullptr, "clock"},
        {static_cast<bool>(s.announce), "announcer"},
        {static_cast<bool>(s.listPresets), "preset list"},
        {static_cast<bool>(s.fontFamilies), "font families"},
        {static_cast<bool>(s.installedCLILink), "command-line link lookup"},
        {static_cast<bool>(s.installCLILink), "command-line link installer"},
        {static_cast<bool>(s.physicalMemoryBytes), "physical memory"},
    };
    // Entries are checked in list order and the first absent one throws, e.g. a null clock gives
    // "StudioViewModel needs a clock."; later ones are not reported.
    for (const auto& [present, name] : required)
        if (!present)
            throw std::invalid_argument(std::string("StudioViewModel needs a ") + name + ".");
}

// The five start values that come from stored settings, the vectorizer and the system. Setting
// them runs no reaction (the recipe is not stored again, the watcher not restarted).
void StudioViewModel::loadPersistedSettings() {
    s_.figmaLoopbackEnabled = loadFigmaLoopbackEnabled();
    try {
        // A throwing preset lister leaves the preset list empty instead of failing construction.
        s_.availablePresets = in_->services.listPresets();
    } catch (const std::exception&) {
        s_.availablePresets.clear();
    }
    s_.quickActionInstalled = in_->services.fileManagerAction->isFileManagerActionInstalled();
    s_.installedCLIPath = in_->services.installedCLILink();
    s_.watchRecipe = loadWatchRecipe();
}

void StudioViewModel::forwardServiceChanges() {
    // Changes from the engine, the palette store and the folder watcher all surface as
    // servicesChanged followed by changed.
    const auto forward = [this] {
        emit servicesChanged();
        emit changed();
    };
    connect(in_->services.engine.get(), &StudioEngineBackend::changed, this, forward);
    connect(in_->services.paletteStore.get(), &BrandPaletteStore::changed, this, forward);
    connect(in_->services.folderWatcher.get(), &FolderWatcher::changed, this, forward);
    connect(in_->services.folderWatcher.get(), &FolderWatcher::problemFound, this,
            [this](const FolderWatchProblem& problem) { handleWatchProblem(problem); });
    // Each time the engine is ready the model status is fetched again, in a step of its own.
    const auto refreshWhenReady = [this] {
        // Only a ready engine queues a refresh; starting, stopped or error states fetch nothing.
        if (in_->services.engine->state().isReady())
            QMetaObject::invokeMethod(
                this, [this] { refreshModelsStatus(); }, Qt::QueuedConnection);
    };
    connect(in_->services.engine.get(), &StudioEngineBackend::stateChanged, this, refreshWhenReady);
    // Called once directly so an engine that is already ready before the connection exists also
    // gets its status fetched.
    refreshWhenReady();
}

// Each call emits two signals: the part's own, then changed, so a listener on changed hears every
// publish.
void StudioViewModel::publish(Part part) {
    switch (part) {
        case Part::sessions:
            emit sessionsChanged();
            break;
        case Part::selection:
            emit selectionChanged();
            break;
        case Part::queue:
            emit queueChanged();
            break;
        case Part::options:
            emit optionsChanged();
            break;
        case Part::runState:
            emit runStateChanged();
            break;
        case Part::liveProgress:
            emit liveProgressChanged();
            break;
        case Part::canvas:
            emit canvasChanged();
            break;
        case Part::codePreview:
            emit codePreviewChanged();
            break;
        case Part::notices:
            emit noticesChanged();
            break;
        case Part::busy:
            emit busyChanged();
            break;
        case Part::settings:
            emit settingsChanged();
            break;
        case Part::models:
            emit modelsChanged();
            break;
    }
    emit changed();
}

void StudioViewModel::scriptViewState(const std::function<void(StudioViewState&)>& edit) {
    // The edit writes the state directly with no per-field reaction; afterwards all twelve parts
    // are published, giving twelve part signals and twelve changed signals.
    edit(s_);
    for (const Part part :
         {Part::sessions, Part::selection, Part::queue, Part::options, Part::runState, Part::liveProgress,
          Part::canvas, Part::codePreview, Part::notices, Part::busy, Part::settings, Part::models})
        publish(part);
}

// ---- owned services ----

StudioEngineBackend& StudioViewModel::nativeBackend() const {
    // These accessors dereference without a check; requireServices guaranteed at construction that
    // each pointer is non-null.
    return *in_->services.engine;
}
BrandPaletteStore& StudioViewModel::paletteStore() const {
    return *in_->services.paletteStore;
}
FolderWatcher& StudioViewModel::folderWatcher() const {
    return *in_->services.folderWatcher;
}
TraceElapsedClock& StudioViewModel::traceClock() const {
    return *in_->services.traceClock;
}
ThumbnailStore& StudioViewModel::thumbnails() const {
    return *in_->services.thumbnails;
}
DesktopIntegrations& StudioViewModel::desktop() const {
    return *in_->services.desktop;
}

// ---- setters views write ----

void StudioViewModel::setHistoryFilter(HistoryFilter filter) {
    assign(s_.historyFilter, filter, Part::sessions);
}

void StudioViewModel::setSelectedSessionID(const std::optional<QUuid>& id) {
    publishSelectedSessionID(id);
}

void StudioViewModel::publishSelectedSessionID(const std::optional<QUuid>& id) {
    // An unchanged id returns here, so selecting the same session again neither republishes nor
    // reruns handleSelectedSessionChanged; otherwise the selection is published before the handler
    // runs.
    if (s_.selectedSessionID == id)
        return;
    s_.selectedSessionID = id;
    publish(Part::selection);
    handleSelectedSessionChanged();
}

void StudioViewModel::setAutoVisionBGRemoval(bool on) {
    assign(s_.autoVisionBGRemoval, on, Part::options);
}

void StudioViewModel::setQaMinSSIM(double gate) {
    assign(s_.qaMinSSIM, gate, Part::options);
}

void StudioViewModel::setAutoFallbackFacetor(bool on) {
    assign(s_.autoFallbackFacetor, on, Part::options);
}

void StudioViewModel::setIncludeRegMarks(bool on) {
    assign(s_.includeRegMarks, on, Part::options);
}

void StudioViewModel::setCanvasMode(CanvasDisplayMode mode) {
    assign(s_.canvasMode, mode, Part::canvas);
}

void StudioViewModel::setCanvasBackdrop(CanvasBackdrop backdrop) {
    assign(s_.canvasBackdrop, backdrop, Part::canvas);
}

void StudioViewModel::setHoveredLayerID(const std::optional<std::string>& layerID) {
    assign(s_.hoveredLayerID, layerID, Part::canvas);
}

void StudioViewModel::setIsWindowDropTargeted(bool targeted) {
    assign(s_.isWindowDropTargeted, targeted, Part::canvas);
}

void StudioViewModel::setShowInspector(bool shown) {
    assign(s_.showInspector, shown, Part::canvas);
}

void StudioViewModel::setInspectorTab(InspectorTab tab) {
    assign(s_.inspectorTab, tab, Part::canvas);
}

void StudioViewModel::setCodeFormat(CodeExportFormat format) {
    assign(s_.codeFormat, format, Part::codePreview);
}

void StudioViewModel::setErrorBanner(const std::optional<std::string>& message) {
    assign(s_.errorBanner, message, Part::notices);
}

void StudioViewModel::setSettingsTab(SettingsTab tab) {
    assign(s_.settingsTab, tab, Part::settings);
}

void StudioViewModel::setWatchConfigError(const std::optional<std::string>& message) {
    assign(s_.watchConfigError, message, Part::settings);
}

void StudioViewModel::setModelDownloadError(const std::optional<std::string>& message) {
    assign(s_.modelDownloadError, message, Part::models);
}

void StudioViewModel::setMainWindow(QObject* window) {
    mainWindow_ = window;
}

void StudioViewModel::setOpenSettingsHandler(std::function<void()> handler) {
    in_->openSettingsHandler = std::move(handler);
}

// ---- derived state ----

const SessionItem* StudioViewModel::selectedSession() const {
    // With no explicit selection the first session stands in; with no sessions the result is null.
    if (!s_.selectedSessionID)
        return s_.sessions.empty() ? nullptr : &s_.sessions.front();
    return sessionWithID(*s_.selectedSessionID);
}

const CandidateDTO* StudioViewModel::selectedCandidate() const {
    const SessionItem* session = selectedSession();
    if (session == nullptr || !session->result || session->result->candidates.empty())
        return nullptr;
    const auto& candidates = session->result->candidates;
    const auto last = static_cast<std::int64_t>(candidates.size()) - 1;
    // The stored index is clamped into range: with three candidates an index of 5 yields candidate
    // 2 and an index of -1 yields candidate 0.
    return &candidates[static_cast<std::size_t>(
        std::clamp<std::int64_t>(session->selectedCandidateIndex, 0, last))];
}

const CandidateSessionState* StudioViewModel::activeCandidateState() const {
    const SessionItem* session = selectedSession();
    const CandidateDTO* candidate = selectedCandidate();
    if (session == nullptr || candidate == nullptr)
        return nullptr;
    // Edit state is keyed by candidate name; a candidate with no entry yet gives null, and callers
    // fall back to the candidate's own SVG.
    const auto found = session->candidateStates.find(candidate->name);
    return found == session->candidateStates.end() ? nullptr : &found->second;
}

std::optional<std::string> StudioViewModel::displayedSVGText() const {
    const SessionItem* session = selectedSession();
    // Precedence: the streamed partial SVG while the selected session is the one being traced,
    // then the edited text, then the candidate's original SVG.
    if (session != nullptr && isTracing(session->id) && s_.livePartialSVG)
        return s_.livePartialSVG;
    if (const CandidateSessionState* state = activeCandidateState())
        return state->editedSvgText;
    if (const CandidateDTO* candidate = selectedCandidate())
        return candidate->svgText;
    return std::nullopt;
}

bool StudioViewModel::hasExportableSVG() const {
    // Edited text counts only when non-empty; otherwise the candidate's own non-empty SVG decides.
    if (const CandidateSessionState* state = activeCandidateState(); state && !state->editedSvgText.empty())
        return true;
    const CandidateDTO* candidate = selectedCandidate();
    return candidate != nullptr && !candidate->svgText.empty();
}

std::vector<const SessionItem*> StudioViewModel::visibleSessions() const {
    std::vector<const SessionItem*> visible;
    // The all filter keeps every session, any other only those needsQA accepts; the pointers stay
    // valid only until the sessions vector changes.
    for (const SessionItem& session : s_.sessions)
        if (s_.historyFilter == HistoryFilter::all || needsQA(session))
            visible.push_back(&session);
    return visible;
}

std::int64_t StudioViewModel::needsQACount() const {
    return static_cast<std::int64_t>(std::count_if(s_.sessions.begin(), s_.sessions.end(), needsQA));
}

// Positions are 1-based: the head of the pending queue is 1, and a session not queued gives
// nullopt.
std::optional<std::int64_t> StudioViewModel::queuePosition(const QUuid& sessionID) const {
    for (std::size_t i = 0; i < s_.pendingQueue.size(); ++i)
        if (s_.pendingQueue[i].sessionID == sessionID)
            return static_cast<std::int64_t>(i) + 1;
    return std::nullopt;
}

std::string StudioViewModel::activeBackendDescription() const {
    // The backend is read from the lowercased stage label: "Isolating subject on-device…" contains
    // "isolat" and gives subject isolation, "Running native Ferrox Facetor..." contains "facetor";
    // failing those, a facetor-mode session (active first, else selected) decides, and anything
    // else is the model.
    const std::string stage = strings::toLower(s_.stageLabel);
    if (stage.find("vision") != std::string::npos || stage.find("isolat") != std::string::npos)
        return "On-device subject isolation";
    const SessionItem* session = s_.activeSessionID ? sessionWithID(*s_.activeSessionID) : nullptr;
    if (session == nullptr)
        session = selectedSession();
    if (stage.find("facetor") != std::string::npos || stage.find("pixel") != std::string::npos)
        return "Ferrox Facetor (Local CPU)";
    if (session != nullptr && session->mode == TraceMode::facetor)
        return "Ferrox Facetor (Local CPU)";
    return "On-device model (CPU)";
}

bool StudioViewModel::isModelBackendActive() const {
    // This compares against the exact text activeBackendDescription returns, so changing that text
    // changes this answer.
    return activeBackendDescription() == "On-device model (CPU)";
}

std::string StudioViewModel::activePrecisionLabel() const {
    // Precision comes from the active model in the fetched status, then from a ready engine, then
    // defaults to "Q8"; it is uppercased, so "q8" shows as "Q8".
    if (s_.modelsStatus)
        for (const ModelInfoDTO& model : s_.modelsStatus->models)
            if (model.active)
                return strings::toUpper(model.precision);
    const EngineState state = in_->services.engine->state();
    if (state.isReady())
        return strings::toUpper(state.precision);
    return "Q8";
}

bool StudioViewModel::isActiveAIModelDownloaded() const {
    if (s_.modelsStatus && !s_.modelsStatus->models.empty()) {
        const auto& models = s_.modelsStatus->models;
        const auto active =
            std::find_if(models.begin(), models.end(), [](const ModelInfoDTO& m) { return m.active; });
        // When no model is marked active, the first model's download flag answers.
        return active != models.end() ? active->downloaded : models.front().downloaded;
    }
    const EngineState state = in_->services.engine->state();
    if (state.isReady())
        return state.activeModelDownloaded;
    // With no model status and no ready engine, the synchronous Q8 cache check answers.
    return in_->services.engine->isQ8CachedSync();
}

std::string StudioViewModel::menuBarEngineSummary() const {
    const StudioEngineBackend& engine = *in_->services.engine;
    // The bridge's own port once it has one, otherwise the preferred port text.
    const std::string port = engine.bridgePort() ? std::to_string(*engine.bridgePort()) : kPreferredPortText;
    const EngineState state = engine.state();
    switch (state.kind) {
        case EngineState::Kind::ready:
            if (!state.activeModelDownloaded)
                return "Engine: " + strings::toUpper(state.precision) + " Model Not Downloaded";
            // For example a ready engine with precision "q8", a loaded model and port 47821 reads
            // "Engine: CPU Q8 Warm · :47821"; not yet loaded reads "Ready" instead.
            return "Engine: CPU " + strings::toUpper(state.precision) +
                   (state.modelLoaded ? " Warm" : " Ready") + " \u00b7 :" + port;
        case EngineState::Kind::error:
            return "Engine: Error (Restart needed)";
        case EngineState::Kind::stopped:
            return "Engine: Offline";
        case EngineState::Kind::starting:
            return "Engine: Starting on 127.0.0.1:" + port + "\u2026";
    }
    // Reached only if the state's kind holds a value outside the four cases above.
    return "Engine: Offline";
}

const std::vector<std::string>& StudioViewModel::availableSystemFonts() const {
    // The font list is fetched on the first call and kept in the internals; later calls return
    // that same cached vector without asking again.
    if (!in_->systemFonts)
        in_->systemFonts = in_->services.fontFamilies();
    return *in_->systemFonts;
}

std::int64_t StudioViewModel::systemMemoryGB() const {
    constexpr double kBytesPerGB = 1024.0 * 1024.0 * 1024.0;
    // Bytes are divided by 2^30 and rounded to the nearest whole number: 17179869184 bytes gives
    // 16, and 8.6e9 bytes (about 8.01) gives 8.
    return static_cast<std::int64_t>(
        std::round(static_cast<double>(in_->services.physicalMemoryBytes()) / kBytesPerGB));
}

// ---- life ----

void StudioViewModel::startup() {
    in_->services.engine->startIfNeeded(s_.figmaLoopbackEnabled);
    // The status refresh is queued, so it runs from the event loop after startup has returned.
    QMetaObject::invokeMethod(
        this, [this] { refreshModelsStatus(); }, Qt::QueuedConnection);
}

void StudioViewModel::shutdown() {
    // Stops are requested first for the current trace run, the region retrace and the model
    // download, so their late answers see a stop; then the watcher, the trace clock and the engine
    // are stopped, and the shut-down flag is set last.
    in_->workerStop.request_stop();
    stopRegionRetrace();
    in_->modelDownloadStop.request_stop();
    in_->services.folderWatcher->stop();
    in_->services.traceClock->stop();
    in_->services.engine->shutdown();
    in_->shutDown = true;
}

void StudioViewModel::syncSelectedModeWithActiveSession() {
    const SessionItem* session = selectedSession();
    // Nothing is published when there is no selected session or its mode already matches.
    if (session == nullptr || s_.selectedMode == session->mode)
        return;
    s_.selectedMode = session->mode;
    publish(Part::options);
}

void StudioViewModel::openSettings(SettingsTab tab) {
    // The tab is set even when no open-settings handler is installed; only the opening is skipped.
    setSettingsTab(tab);
    if (in_->openSettingsHandler)
        in_->openSettingsHandler();
}

void StudioViewModel::announce(const std::string& message, AnnouncementPriority priority) const {
    in_->services.announce(message, priority);
}

// ---- the stored watch recipe (the loopback setting is with the bridge's actions) ----

WatchRecipe StudioViewModel::loadWatchRecipe() const {
    const QString stored = in_->services.settings->value(QString::fromLatin1(kWatchRecipeKey)).toString();
    // A missing value and unparsable JSON both yield a default recipe; neither surfaces an error.
    if (stored.isEmpty())
        return {};
    try {
        return nlohmann::json::parse(stored.toStdString()).get<WatchRecipe>();
    } catch (const std::exception&) {
        return {};
    }
}

void StudioViewModel::saveWatchRecipe(const WatchRecipe& recipe) {
    // The recipe is serialized through its JSON conversion and stored as a string, the form
    // loadWatchRecipe parses back.
    in_->services.settings->setValue(QString::fromLatin1(kWatchRecipeKey),
                                     QString::fromStdString(nlohmann::json(recipe).dump()));
}

}  // namespace qv::app
