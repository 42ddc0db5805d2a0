// Removing a session (stopping it when it runs) with a one-level undo, and queueing the selected
// session again ahead of everything else.

#include <algorithm>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"

namespace qv::app {

// Queued entries go first, so the processNextIfNeeded at the end can't start a trace for the
// session being removed.
void StudioViewModel::deleteSession(const QUuid& sessionID, bool allowUndo) {
    std::erase_if(s_.pendingQueue, [&](const QueuedTrace& entry) { return entry.sessionID == sessionID; });
    publish(Part::queue);

    const bool wasRunning = isTracing(sessionID);
    // A running trace is stopped: the run token is cleared, the worker asked to stop and the run
    // UI reset with no error to show.
    if (wasRunning) {
        in_->activeRunToken.reset();
        in_->workerStop.request_stop();
        finishRunUI(std::nullopt, std::nullopt);
    }
    if (s_.selectedSessionID == sessionID || wasRunning)
        stopRegionRetrace();

    const auto found = std::find_if(s_.sessions.begin(), s_.sessions.end(),
                                    [&](const SessionItem& session) { return session.id == sessionID; });
    // Undo is offered only for a session that was not tracing and still exists. It is moved out
    // with its index, replacing any earlier undo, so only one level is kept.
    if (allowUndo && !wasRunning && found != s_.sessions.end()) {
        const auto index = static_cast<std::size_t>(found - s_.sessions.begin());
        const std::string title = found->title;
        in_->lastDeletedSession = Internals::DeletedSession{std::move(*found), index};
        s_.sessions.erase(found);
        publish(Part::sessions);
        showToast("Removed \"" + title + "\"", ToastStyle::info, std::string("Undo"));
    } else {
        // Every other deletion drops any earlier undo, so Undo can't bring back an older session.
        in_->lastDeletedSession.reset();
        std::erase_if(s_.sessions, [&](const SessionItem& session) { return session.id == sessionID; });
        publish(Part::sessions);
    }
    s_.dismissedQABannerSessionIDs.erase(sessionID);
    s_.missingModelFallbackSessionIDs.erase(sessionID);
    publish(Part::sessions);
    resetQAFilterWhenNothingNeedsQA();
    // When the removed session was selected, selection falls to the first session in the list, or
    // to nothing.
    if (s_.selectedSessionID == sessionID)
        selectFirstSessionOrNothing();
    refreshCodePreview();
    refreshFabricationPreflight();
    // The queue moves on only when this deletion stopped the running trace.
    if (wasRunning)
        processNextIfNeeded();
}

// Puts the last deleted session back where it was and selects it. Without a kept deletion this
// does nothing.
void StudioViewModel::undoLastSessionDelete() {
    if (!in_->lastDeletedSession)
        return;
    Internals::DeletedSession kept = std::move(*in_->lastDeletedSession);
    in_->lastDeletedSession.reset();
    // The toast carrying the Undo action is cleared so it can't be pressed a second time.
    in_->toastTimer.reset();
    s_.toastNotice.reset();
    publish(Part::notices);
    // Clamped because the list may have shrunk: a session removed at index 5 with only 3 left is
    // inserted at 3, the end.
    const std::size_t index = std::min(kept.index, s_.sessions.size());
    const QUuid id = kept.item.id;
    s_.sessions.insert(s_.sessions.begin() + static_cast<std::ptrdiff_t>(index), std::move(kept.item));
    publish(Part::sessions);
    publishSelectedSessionID(id);
    refreshCodePreview();
    refreshFabricationPreflight();
}

// The requested mode (or the current one) becomes both the selector's mode and the session's mode.
// The session's error and QA markers are cleared before it is queued.
void StudioViewModel::retraceCurrentSession(const std::optional<TraceMode>& requested) {
    const SessionItem* selected = selectedSession();
    if (selected == nullptr)
        return;
    SessionItem* session = sessionWithID(selected->id);
    const TraceMode mode = requested.value_or(s_.selectedMode);
    s_.selectedMode = mode;
    publish(Part::options);
    session->mode = mode;
    session->errorMessage.reset();
    s_.dismissedQABannerSessionIDs.erase(session->id);
    s_.missingModelFallbackSessionIDs.erase(session->id);
    publish(Part::sessions);
    // Inserted at the front, so this re-trace runs next, ahead of any batch still waiting.
    s_.pendingQueue.insert(s_.pendingQueue.begin(), QueuedTrace{session->id, session->sourceURL, mode});
    publish(Part::queue);
    if (s_.isRunning)
        showToast("Queued re-trace in " + label(mode) + " mode", ToastStyle::info);
    else
        processNextIfNeeded();
}

}  // namespace qv::app
