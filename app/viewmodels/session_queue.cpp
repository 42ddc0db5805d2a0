// How images become sessions and traces: files and folders, the open panels, the clipboard, a
// screen capture, dropped image data and the samples; the queue that runs one trace at a time;
// stopping; and a change of the selected session's mode.

#include <algorithm>
#include <array>
#include <chrono>

#include <QMetaObject>
#include <QPointer>

#include "app/services/worker_call.h"
#include "app/viewmodels/image_file_collection.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/files/private_images.h"
#include "base/imaging/image_codec.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

// Shown when collection fails or finds no image among the dropped or chosen locations.
constexpr const char* kUnsupportedFormat = "Unsupported file format. Drop PNG, JPG, WebP, or a folder.";
// How many sessions one turn of the event loop makes: a few milliseconds of work.
constexpr std::size_t kSessionsPerStep = 500;
// The size a session takes when its image's size cannot be read.
constexpr std::int64_t kFallbackPixelSize = 1024;

// Label and file name of each sample; only those whose file exists in the fixtures directory are
// listed.
constexpr std::array<std::pair<const char*, const char*>, 5> kSampleFixtures{{
    {"Badge", "sample_badge.png"},
    {"Flowchart", "flowchart.png"},
    {"Line Chart", "line_chart.png"},
    {"Transparent Logo", "wide_logo_alpha.png"},
    {"Frog Mug", "frog_mug.png"},
}};

// Dropped image data, read and written as a PNG of the user's own: the file, or why there is none.
struct DroppedImage {
    std::optional<fs::path> file;
    // unreadable marks a decode or encode failure and writeError a failed write, so the two get
    // different messages.
    bool unreadable = false;
    std::string writeError;
};

// Runs on the intake worker. It decodes the bytes as any readable image, re-encodes them as PNG
// and writes them to a new private file; any exception becomes one of the two failure fields.
DroppedImage storeDroppedImage(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> png;
    try {
        png = ImageCodec::encodePNG(ImageCodec::loadStraightRGBA(bytes, "dropped image"));
    } catch (const std::exception&) {
        return {std::nullopt, true, {}};
    }
    try {
        return {PrivateImages::writeNew("quorvel-drop-", png), false, {}};
    } catch (const std::exception& error) {
        return {std::nullopt, false, error.what()};
    }
}

// Uses the error_code overload, so an unreadable location counts as missing rather than throwing.
bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

}  // namespace

// ---- files and folders ----

void StudioViewModel::enqueueFiles(const std::vector<fs::path>& locations,
                                   const std::optional<fs::path>& watchedRoot,
                                   const std::optional<TraceMode>& modeOverride,
                                   const std::optional<std::string>& customTitle) {
    // The mode is fixed at enqueue time; a mode change while files are collected does not reach
    // these sessions.
    const TraceMode mode = modeOverride.value_or(s_.selectedMode);
    // Counts enqueues not yet finished, so isCollectingFiles stays true until the last of
    // overlapping collections ends.
    ++in_->collectionsUnderWay;
    s_.isCollectingFiles = true;
    publish(Part::busy);
    // The folder walk runs on the intake worker and can be stopped through its stop token.
    auto collected = callOnWorker(this, in_->intake, {}, [locations](std::stop_token stop) {
        return ImageFileCollection::collectImageFiles(locations, stop);
    });
    whenSettled(std::move(collected), this,
                [this, watchedRoot, mode, customTitle](Outcome<std::vector<fs::path>> found) {
                    // An empty result also ends this enqueue's share of the collection count
                    // before warning.
                    if (!found.ok() || found.value->empty()) {
                        finishCollection();
                        showToast(kUnsupportedFormat, ToastStyle::warning);
                        return;
                    }
                    in_->intakes.push_back({std::move(*found.value), 0, watchedRoot, mode, customTitle});
                    // When a step is already posted it will pick this intake up; otherwise the
                    // first step runs now.
                    if (!in_->intakeStepPosted)
                        makeQueuedSessions();
                });
}

void StudioViewModel::finishCollection() {
    // E.g. two enqueues under way: the first ending leaves 1 and keeps the busy state; the second
    // brings 0 and clears it.
    s_.isCollectingFiles = --in_->collectionsUnderWay > 0;
    publish(Part::busy);
}

// Sessions are made a few hundred per turn of the event loop, so that a folder of thousands of
// images never holds the GUI thread for long; batches are made in the order they were enqueued.
void StudioViewModel::makeQueuedSessions() {
    // Cleared first, so an enqueue arriving during this step knows whether a step is posted only
    // from the repost below.
    in_->intakeStepPosted = false;
    std::size_t budget = kSessionsPerStep;
    while (budget > 0 && !in_->intakes.empty()) {
        Intake& intake = in_->intakes.front();
        // E.g. budget 500 with 300 files left in the first intake and 1000 in the second: 300 are
        // made, then 200 of the second, and the rest waits for the next turn.
        const std::size_t take = std::min(budget, intake.files.size() - intake.made);
        makeSessions(intake, take);
        budget -= take;
        // An intake ends its collection only once all its files have sessions, so the busy state
        // spans several steps.
        if (intake.made == intake.files.size()) {
            in_->intakes.pop_front();
            finishCollection();
        }
    }
    if (!in_->intakes.empty()) {
        in_->intakeStepPosted = true;
        // Queued, so the next batch runs on a later turn of the event loop, after pending GUI
        // events.
        QMetaObject::invokeMethod(
            this, [this] { makeQueuedSessions(); }, Qt::QueuedConnection);
    }
    // Called after every step, so the first trace can start while later sessions are still being
    // made.
    processNextIfNeeded();
}

void StudioViewModel::makeSessions(Intake& intake, std::size_t count) {
    // Only the first step of an intake selects a session, so later steps don't move the user's
    // selection.
    const bool firstOfBatch = intake.made == 0;
    std::vector<SessionItem> made;
    made.reserve(count);
    const auto now = std::chrono::system_clock::now();
    for (std::size_t i = intake.made; i < intake.made + count; ++i) {
        const fs::path& file = intake.files[i];
        SessionItem session;
        session.id = QUuid::createUuid();
        // A custom title applies only to a one-file intake; otherwise the file stem is used, e.g.
        // "/a/logo.png" gives "logo".
        session.title =
            intake.files.size() == 1 && intake.customTitle ? *intake.customTitle : file.stem().string();
        session.sourceURL = file;
        session.originalSourceURL = file;
        session.mode = intake.mode;
        session.createdAt = now;
        session.watchedRootURL = intake.watchedRoot;
        session.isFromWatchFolder = intake.watchedRoot.has_value();
        made.push_back(std::move(session));
        // Queued in file order, while the list below shows them newest first.
        s_.pendingQueue.push_back({made.back().id, file, intake.mode});
    }
    intake.made += count;
    // The session of the first file in this step, selected when this is the batch's first step.
    const QUuid first = made.front().id;
    // Each new session goes on top, so the last file of the batch ends up first in the list.
    s_.sessions.insert(s_.sessions.begin(), std::make_move_iterator(made.rbegin()),
                       std::make_move_iterator(made.rend()));
    publish(Part::sessions);
    publish(Part::queue);
    // In the order the files were found: the newest session, on top, asks last.
    for (std::size_t i = count; i-- > 0;) readPixelSizeLater(s_.sessions[i].id, s_.sessions[i].sourceURL);
    // The first file of the batch is selected, although it ends up lowest among this step's new
    // sessions.
    if (firstOfBatch)
        publishSelectedSessionID(first);
}

// The size is read off the GUI thread; the session exists at once and learns it when it comes.
// Several answers arriving together are published once.
void StudioViewModel::readPixelSizeLater(const QUuid& sessionID, const fs::path& url) {
    whenSettled(in_->services.thumbnails->imagePixelSize(url), this,
                [this, sessionID](Outcome<std::optional<ImagePixelSize>> size) {
                    SessionItem* session = sessionWithID(sessionID);
                    // A removed session, or one that already has a trace result, ignores the
                    // answer.
                    if (session == nullptr || session->result)
                        return;
                    // Unknown also covers a zero width or height; such a session takes 1024 by
                    // 1024.
                    const bool known =
                        size.ok() && *size.value && (*size.value)->width > 0 && (*size.value)->height > 0;
                    session->origWidth = known ? (*size.value)->width : kFallbackPixelSize;
                    session->origHeight = known ? (*size.value)->height : kFallbackPixelSize;
                    // Only the first answer since the last publish posts one. E.g. three answers
                    // in one turn give a single sessions publish.
                    if (in_->pixelSizesToPublish++ == 0)
                        QMetaObject::invokeMethod(
                            this,
                            [this] {
                                in_->pixelSizesToPublish = 0;
                                publish(Part::sessions);
                            },
                            Qt::QueuedConnection);
                });
}

// A cancelled panel returns no paths and enqueues nothing.
void StudioViewModel::openFilesDialog() {
    const std::vector<fs::path> chosen = in_->services.desktop->openImagePanel();
    if (!chosen.empty())
        enqueueFiles(chosen);
}

void StudioViewModel::openFolderDialog() {
    if (const std::optional<fs::path> folder =
            in_->services.desktop->openFolderPanel("Batch Vectorize Folder"))
        enqueueFiles({*folder});
}

void StudioViewModel::pasteFromClipboard() {
    const IncomingImage pasted = in_->services.desktop->pasteImageToTempFile();
    // Neither image nor warning means the clipboard held no image; a warning alone is shown
    // through enqueueIncomingImage.
    if (!pasted.location && !pasted.warning) {
        showToast("No image found on clipboard.", ToastStyle::warning);
        return;
    }
    enqueueIncomingImage(pasted, in_->clipboardImageCounter, "Clipboard Image ");
}

void StudioViewModel::captureScreenRegion() {
    in_->services.desktop->captureInteractiveRegion(
        [self = QPointer<StudioViewModel>(this)](IncomingImage captured) {
            if (self)
                self->enqueueIncomingImage(captured, self->in_->captureImageCounter, "Screen Capture ");
        });
}

// A pasted or captured image: enqueued under the next number of its kind, or the reason it
// could not be taken shown; nothing for nothing (a cancelled capture).
void StudioViewModel::enqueueIncomingImage(const IncomingImage& incoming, int& counter,
                                           const std::string& titlePrefix) {
    if (incoming.location) {
        // The counter grows only when an image arrives, so the first paste is titled "Clipboard
        // Image 1".
        ++counter;
        enqueueFiles({*incoming.location}, std::nullopt, std::nullopt, titlePrefix + std::to_string(counter));
    } else if (incoming.warning) {
        showToast(*incoming.warning, ToastStyle::warning);
    }
}

void StudioViewModel::enqueueDroppedImageData(const std::vector<std::uint8_t>& bytes) {
    // The bytes are copied into the worker task, which decodes and writes them off the GUI thread.
    auto stored =
        callOnWorker(this, in_->intake, {}, [bytes](std::stop_token) { return storeDroppedImage(bytes); });
    whenSettled(std::move(stored), this, [this](Outcome<DroppedImage> dropped) {
        // A failed worker call and an undecodable image share one message; a failed write reports
        // its own reason.
        if (!dropped.ok() || dropped.value->unreadable) {
            showToast("Couldn't read the dropped image.", ToastStyle::warning);
        } else if (!dropped.value->file) {
            showToast("Couldn't save the dropped image: " + dropped.value->writeError, ToastStyle::warning);
        } else {
            ++in_->droppedImageCounter;
            enqueueFiles({*dropped.value->file}, std::nullopt, std::nullopt,
                         "Dropped Image " + std::to_string(in_->droppedImageCounter));
        }
    });
}

// ---- samples ----

std::vector<SampleFixture> StudioViewModel::availableSampleFixtures() const {
    std::vector<SampleFixture> present;
    // Without a fixtures directory no sample is offered.
    const std::optional<fs::path> folder = in_->services.engine->resolveFixturesDirectory();
    if (!folder)
        return present;
    for (const auto& [label, filename] : kSampleFixtures)
        if (fileExists(*folder / filename))
            present.push_back({label, filename});
    return present;
}

// The path is built without checking the file exists; loadSampleFixture checks before enqueueing.
std::optional<fs::path> StudioViewModel::sampleFixtureURL(const std::string& filename) const {
    const std::optional<fs::path> folder = in_->services.engine->resolveFixturesDirectory();
    if (!folder)
        return std::nullopt;
    return *folder / filename;
}

void StudioViewModel::loadSampleFixture(const std::string& filename) {
    const std::optional<fs::path> folder = in_->services.engine->resolveFixturesDirectory();
    if (!folder) {
        setErrorBanner("Sample fixtures directory not found.");
        return;
    }
    const fs::path file = *folder / filename;
    if (fileExists(file))
        enqueueFiles({file});
    else
        setErrorBanner("Sample file missing: " + filename);
}

// ---- the queue ----

void StudioViewModel::processNextIfNeeded() {
    // One trace at a time, none after shut-down. It is called after each event that may free the
    // runner.
    if (in_->shutDown || s_.isRunning || s_.pendingQueue.empty())
        return;
    const QueuedTrace next = s_.pendingQueue.front();
    s_.pendingQueue.erase(s_.pendingQueue.begin());
    publish(Part::queue);
    startStreamingTrace(next.sessionID, next.url, next.mode);
}

// Queued entries are always dropped, but the session itself is removed only while it has no trace
// result. The toast appears even when nothing was queued.
void StudioViewModel::cancelQueuedSession(const QUuid& sessionID) {
    std::erase_if(s_.pendingQueue, [&](const QueuedTrace& entry) { return entry.sessionID == sessionID; });
    publish(Part::queue);
    const auto found = std::find_if(s_.sessions.begin(), s_.sessions.end(),
                                    [&](const SessionItem& session) { return session.id == sessionID; });
    if (found != s_.sessions.end() && !found->result) {
        s_.sessions.erase(found);
        publish(Part::sessions);
        if (s_.selectedSessionID == sessionID)
            selectFirstSessionOrNothing();
    }
    showToast("Removed from queue", ToastStyle::info);
}

void StudioViewModel::cancelActiveJob() {
    if (!s_.isRunning)
        return;
    // The token is cleared before the stop request, and the next queued trace starts right after
    // the UI reset.
    in_->activeRunToken.reset();
    in_->workerStop.request_stop();
    finishRunUI(std::nullopt, std::nullopt);
    showToast("Trace stopped", ToastStyle::info);
    processNextIfNeeded();
}

// Resets every piece of run and live-preview state. Only with an error does it add a banner, a
// high-priority announcement and, when the session still exists, the session's error mark.
void StudioViewModel::finishRunUI(const std::optional<std::string>& error,
                                  const std::optional<QUuid>& sessionID) {
    in_->services.traceClock->stop();
    s_.isRunning = false;
    s_.activeJobId.reset();
    s_.activeSessionID.reset();
    in_->activeRunToken.reset();
    s_.livePartialSVG.reset();
    in_->heldPartialSVG.reset();
    in_->partialTimer.reset();
    in_->lastPartialPublished.reset();
    publish(Part::runState);
    publish(Part::liveProgress);
    if (!error)
        return;
    setErrorBanner(*error);
    announce("Trace failed: " + *error, AnnouncementPriority::high);
    if (sessionID)
        if (SessionItem* session = sessionWithID(*sessionID)) {
            session->errorMessage = *error;
            // A failed trace is flagged for QA review and ends any watched-folder conversion for
            // the session.
            session->needsQAReview = true;
            publish(Part::sessions);
            watchedConversionEnded(*session);
        }
}

// ---- the mode of the selected session ----

void StudioViewModel::requestModeSwitch(TraceMode mode) {
    const SessionItem* session = selectedSession();
    if (session == nullptr) {
        s_.selectedMode = mode;
        publish(Part::options);
        return;
    }
    // The same mode, or any mode while a trace runs, only puts the selector back in step with the
    // session.
    if (session->mode == mode || s_.isRunning) {
        syncSelectedModeWithActiveSession();
        return;
    }
    const CandidateSessionState* state = activeCandidateState();
    // Manual edits would be lost by a re-trace, so the switch waits in pendingModeSwitch for
    // confirmation.
    if (state != nullptr && state->hasManualEdits()) {
        s_.pendingModeSwitch = mode;
        publish(Part::options);
        syncSelectedModeWithActiveSession();
        return;
    }
    retraceCurrentSession(mode);
}

// Re-traces in the held mode; nothing happens when no switch is pending.
void StudioViewModel::confirmPendingModeSwitch() {
    if (!s_.pendingModeSwitch)
        return;
    const TraceMode mode = *s_.pendingModeSwitch;
    s_.pendingModeSwitch.reset();
    publish(Part::options);
    retraceCurrentSession(mode);
}

// Drops the held switch and puts the selector back to the session's mode.
void StudioViewModel::cancelPendingModeSwitch() {
    s_.pendingModeSwitch.reset();
    publish(Part::options);
    syncSelectedModeWithActiveSession();
}

// ---- lookups ----

SessionItem* StudioViewModel::sessionWithID(const QUuid& id) {
    // Linear search by ID; nullptr when no session has it.
    const auto found = std::find_if(s_.sessions.begin(), s_.sessions.end(),
                                    [&](const SessionItem& session) { return session.id == id; });
    return found == s_.sessions.end() ? nullptr : &*found;
}

const SessionItem* StudioViewModel::sessionWithID(const QUuid& id) const {
    // Reuses the non-const lookup, which only searches and does not modify the object.
    return const_cast<StudioViewModel*>(this)->sessionWithID(id);
}

void StudioViewModel::selectFirstSessionOrNothing() {
    // The front of the list is the newest session, since new sessions are inserted on top.
    publishSelectedSessionID(s_.sessions.empty() ? std::nullopt
                                                 : std::optional<QUuid>(s_.sessions.front().id));
}

void StudioViewModel::resetQAFilterWhenNothingNeedsQA() {
    // A needs-QA filter with nothing left to review falls back to showing all sessions.
    if (needsQACount() == 0 && s_.historyFilter == HistoryFilter::needsQA)
        setHistoryFilter(HistoryFilter::all);
}

}  // namespace qv::app
