// Installing a finished conversion into its session: fresh candidate states with the winner
// selected, the report to the user, the quality gate with its review mark and the one automatic
// tracer fallback, and the watch recipe's outputs.

#include <cmath>

#include <QString>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace {

bool contains(const std::string& text, const char* phrase) {
    return text.find(phrase) != std::string::npos;
}

// An automatic run the router sent to the tracer because the model's weights are not there.
bool isMissingModelFallback(const CompleteResultDTO& result) {
    // Only a pixel-trace route can count. Lowercase text is matched against lowercase phrases. A
    // route reason containing "unavailable" is enough alone; otherwise any warning naming a
    // checkpoint, a missing download or an unavailable model decides it.
    if (!result.routeDecision || !result.routeDecision->isPixelTrace())
        return false;
    if (contains(strings::toLower(result.routeDecision->reason), "unavailable"))
        return true;
    for (const std::string& warning : result.warnings) {
        const std::string text = strings::toLower(warning);
        if (contains(text, "checkpoint") || contains(text, "not downloaded") ||
            contains(text, "ai model unavailable"))
            return true;
    }
    return false;
}

bool isPixelTraceResult(const CompleteResultDTO& result, TraceMode mode) {
    // Facetor mode is pixel tracing by itself; in other modes the router's decision, when there is
    // one, decides.
    return mode == TraceMode::facetor || (result.routeDecision && result.routeDecision->isPixelTrace());
}

}  // namespace

void StudioViewModel::applyCompletedResult(const CompleteResultDTO& result, const QUuid& sessionID,
                                           TraceMode mode) {
    SessionItem* session = sessionWithID(sessionID);
    if (session == nullptr)
        return;
    const double match = winnerMatch(result);
    // The gate is strict: with qaMinSSIM 0.85, a match of 0.85 passes and 0.849 is below it.
    const bool belowGate = match < s_.qaMinSSIM;
    session->applyResult(result, mode, belowGate);
    // applyResult replaced the candidate states, so each one starts a new base revision here.
    for (auto& [name, state] : session->candidateStates) newBaseRevision(state);
    // The candidates the session had are gone, with their pending renders and undo coalescing.
    std::erase_if(in_->renders, [&](const auto& entry) { return entry.first.sessionID == sessionID; });
    std::erase_if(in_->coalescing, [&](const auto& entry) { return entry.first.sessionID == sessionID; });
    s_.dismissedQABannerSessionIDs.erase(sessionID);
    // Later steps look the session up by ID again instead of reusing this pointer, so the values
    // they need are copied now.
    const std::string title = session->title;
    const bool fromWatchFolder = session->isFromWatchFolder;
    const std::optional<std::filesystem::path> watchedRoot = session->watchedRootURL;
    const bool fallbackUsedBefore = session->qaAutoFallbackUsed;

    // The missing-model case raises its banner flag and a warning toast in place of the spoken
    // announcement; every other result clears that flag.
    if (mode == TraceMode::automatic && isMissingModelFallback(result)) {
        s_.missingModelFallbackSessionIDs.insert(sessionID);
        publish(Part::sessions);
        showToast("AI model not downloaded \u2014 traced with Vurur Arizu instead.", ToastStyle::warning);
    } else {
        s_.missingModelFallbackSessionIDs.erase(sessionID);
        publish(Part::sessions);
        // Rounded to a whole percent, so a match of 0.876 is announced as 88.
        const auto percent = static_cast<long long>(std::round(match * 100));
        announce("Finished tracing " + title + ", " + std::to_string(percent) + " percent match",
                 AnnouncementPriority::medium);
    }
    resetQAFilterWhenNothingNeedsQA();

    // The automatic facetor retry runs only once per session: below the gate, with the setting on,
    // when the result was not already pixel traced, and when the session has no earlier retry.
    const bool fallback =
        belowGate && s_.autoFallbackFacetor && !isPixelTraceResult(result, mode) && !fallbackUsedBefore;
    const std::optional<std::size_t> winner = winnerIndex(result);
    // During a retry, watch-folder outputs and the end of the watched conversion are skipped here;
    // the facetor run's result comes back through this method.
    if (!fallback)
        if (const SessionItem* updated = sessionWithID(sessionID)) {
            // Recipe outputs need auto-export on, a watch-folder session with a known root, and a
            // winner index; in any other case the conversion is only reported as ended.
            if (in_->services.folderWatcher->autoExportToSubfolder() && fromWatchFolder && watchedRoot && winner)
                writeWatchRecipeOutputs(*updated, result.candidates[*winner], *watchedRoot);
            else
                watchedConversionEnded(*updated);
        }

    // For the shown session, a region selection in progress is dropped, and the canvas, code and
    // preflight views are refreshed against the new candidates.
    if (s_.selectedSessionID == sessionID) {
        s_.regionSelectMode = false;
        s_.pendingRegionRect.reset();
        publish(Part::canvas);
        refreshCodePreview();
        refreshFabricationPreflight();
    }

    if (!fallback)
        return;
    SessionItem* again = sessionWithID(sessionID);
    if (again == nullptr)
        return;
    again->qaAutoFallbackUsed = true;
    // Queued at the front, so the retry runs before traces that are already waiting.
    s_.pendingQueue.insert(s_.pendingQueue.begin(),
                           QueuedTrace{sessionID, again->sourceURL, TraceMode::facetor});
    publish(Part::sessions);
    publish(Part::queue);
    // %.0f rounds both values: a match of 0.812 with a gate of 0.85 reads "Match 81% < 85%".
    showToast(QString::asprintf("Match %.0f%% < %.0f%% \u2014 auto-running Vurur Arizu fallback", match * 100,
                                s_.qaMinSSIM * 100)
                  .toStdString(),
              ToastStyle::info);
}

void StudioViewModel::dismissMissingModelFallbackBanner(const QUuid& sessionID) {
    // Clears only the banner; the next completed result sets or clears the flag again.
    s_.missingModelFallbackSessionIDs.erase(sessionID);
    publish(Part::sessions);
}

void StudioViewModel::dismissQABanner(const QUuid& sessionID) {
    // The dismissal lasts until the session's next completed result, which erases it.
    s_.dismissedQABannerSessionIDs.insert(sessionID);
    publish(Part::sessions);
}

}  // namespace qv::app
