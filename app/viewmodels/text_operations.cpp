// Text recovery, reverting and outlining text, the colour-snap switch with its question, subject
// isolation and the override of the automatic route.

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

// Shown as an info toast when retyping recovers nothing and gives no warning.
constexpr const char* kNoRecoverableText = "No recoverable text found in image.";
// Set as the stage label while isolation runs, and compared at 379 to learn whether it is still
// shown.
constexpr const char* kIsolatingStage = "Isolating subject on-device\u2026";

// True only for a session with a result whose route decision chose pixel tracing; a null session,
// no result or no decision gives false.
bool routedToTracer(const SessionItem* session) {
    return session != nullptr && session->result && session->result->routeDecision &&
           session->result->routeDecision->isPixelTrace();
}

}  // namespace

// ---- text ----

void StudioViewModel::runLocalRetype() {
    // When no start is given, the method does nothing at all.
    const std::optional<WholeDocumentStart> start = startWholeDocumentRun(&StudioViewState::isRunningLocalRetype);
    if (!start)
        return;
    // The ticket is copied into the handler, which runs later on the GUI thread and never once the
    // view model is gone.
    const WholeDocumentTicket ticket = start->ticket;
    const SessionItem& session = *sessionWithID(ticket.candidate.sessionID);
    // Retypes the document text captured at the start, using the session's job ID and its current
    // source image.
    auto retyped = in_->services.engine->runLocalRetype(resultJobID(session), session.sourceURL, start->svgText);
    whenSettled(std::move(retyped), this, [this, ticket](Outcome<RetypeOutcome> outcome) {
        if (outcome.ok()) {
            const LocalRetypeResult& retype = outcome.value->retype;
            // Recovering nothing is reported by a toast showing the first warning if there is one,
            // else kNoRecoverableText; the document is not replaced.
            if (retype.recoveredCount == 0) {
                // Nothing recognised is no failure: the document stays as it was.
                showToast(retype.warnings.empty() ? kNoRecoverableText : retype.warnings.front(), ToastStyle::info);
            } else {
                // For example, 3 nodes with the warning "W" give "Local Retype recovered 3 text
                // node(s) · W".
                std::string message = "Local Retype recovered " + std::to_string(retype.recoveredCount) + " text node(s)";
                if (!retype.warnings.empty())
                    message += " \u00b7 " + retype.warnings.front();
                installWholeDocument(ticket, retype.svgText, outcome.value->applied, std::nullopt, std::nullopt,
                                     std::nullopt, message);
            }
        } else if (!outcome.cancelled) {
            setErrorBanner(outcome.error);
        }
        // Reached on every outcome, so the running flag always clears.
        endWholeDocumentRun(ticket, &StudioViewState::isRunningLocalRetype);
    });
}

// The index is zero-based; the message adds one, so index 0 reads "Reverted text #1".
void StudioViewModel::revertTextToPaths(std::int64_t index) {
    const std::optional<WholeDocumentStart> start = startWholeDocumentRun(&StudioViewState::isRevertingText);
    if (!start)
        return;
    const WholeDocumentTicket ticket = start->ticket;
    // The hidden-layer pass gets the document and this single index, and its response becomes the
    // new document.
    whenSettled(hiddenLayerPass(ticket, start->svgText, {index}), this,
                [this, ticket, index](Outcome<ApplyEditsResponse> outcome) {
                    if (outcome.ok())
                        installWholeDocument(ticket, outcome.value->svgText, *outcome.value, std::nullopt,
                                             std::nullopt, std::nullopt,
                                             "Reverted text #" + std::to_string(index + 1) + " to original paths");
                    else if (!outcome.cancelled)
                        setErrorBanner(outcome.error);
                    endWholeDocumentRun(ticket, &StudioViewState::isRevertingText);
                });
}

void StudioViewModel::outlineAllText() {
    const std::optional<WholeDocumentStart> start = startWholeDocumentRun(&StudioViewState::isOutliningText);
    if (!start)
        return;
    const WholeDocumentTicket ticket = start->ticket;
    // Read once at the start, so the choice of a second pass depends on the layers hidden when the
    // run began.
    const bool layersHidden = !candidateState(ticket.candidate)->hiddenLayers.empty();
    // Generic so the same handler takes the failure of either stage; it also ends the run.
    const auto fail = [this, ticket](const auto& outcome) {
        if (!outcome.cancelled)
            setErrorBanner(outcome.error);
        endWholeDocumentRun(ticket, &StudioViewState::isOutliningText);
    };
    // For example, 2 text nodes turned into 14 paths read "Outlined 2 text node(s) into 14 paths".
    const auto install = [this, ticket](const ApplyEditsResponse& applied, const TextOutlineResult& outline) {
        installWholeDocument(ticket, applied.svgText, applied, std::nullopt, std::nullopt, std::nullopt,
                             "Outlined " + std::to_string(outline.outlinedTextCount) + " text node(s) into " +
                                 std::to_string(outline.generatedPathCount) + " paths");
        endWholeDocumentRun(ticket, &StudioViewState::isOutliningText);
    };
    const SessionItem& session = *sessionWithID(ticket.candidate.sessionID);
    auto outlined = in_->services.engine->outlineAllText(resultJobID(session), start->svgText);
    whenSettled(std::move(outlined), this,
                [this, ticket, layersHidden, fail, install](Outcome<OutlineOutcome> outcome) {
                    if (!outcome.ok()) {
                        fail(outcome);
                        return;
                    }
                    // Moved into a local so the inner handler can keep its own copy of the outline
                    // counts after this outcome is gone.
                    const OutlineOutcome done = std::move(*outcome.value);
                    // With no hidden layers the outliner's result is installed straight away, in
                    // one step.
                    if (!layersHidden) {
                        install(done.applied, done.outline);
                        return;
                    }
                    // The outliner renders every layer; the hidden ones are hidden again.
                    whenSettled(hiddenLayerPass(ticket, done.applied.svgText), this,
                                [done, fail, install](Outcome<ApplyEditsResponse> pass) {
                                    // The second pass's document is installed with the first
                                    // stage's counts; a failure here ends the run through fail.
                                    if (pass.ok())
                                        install(*pass.value, done.outline);
                                    else
                                        fail(pass);
                                });
                });
}

// ---- colour snapping ----

void StudioViewModel::requestColorSnapToggle(bool on) {
    // Asking for the current value does nothing and publishes nothing.
    if (on == s_.colorSnapEnabled)
        return;
    // The tracer does not snap colours: nothing to trace again.
    const SessionItem* session = selectedSession();
    // Snapping has no effect on the trace in facetor mode or when the result went to the tracer.
    const bool traceUnaffected = s_.selectedMode == TraceMode::facetor || routedToTracer(session);
    const CandidateSessionState* state = activeCandidateState();
    // A re-trace would replace manual edits, so the value is only held as pending and the enabled
    // flag stays as it was until the question is answered.
    if (!traceUnaffected && state != nullptr && state->hasManualEdits()) {
        s_.pendingColorSnapValue = on;
        publish(Part::options);
        return;
    }
    s_.colorSnapEnabled = on;
    publish(Part::options);
    // No re-trace is started while a trace is running, whereas a confirmed change re-traces
    // anyway.
    if (!traceUnaffected && session != nullptr && !s_.isRunning)
        retraceCurrentSession(s_.selectedMode);
}

void StudioViewModel::confirmPendingColorSnapRetrace() {
    // With nothing pending there is nothing to confirm.
    if (!s_.pendingColorSnapValue)
        return;
    s_.colorSnapEnabled = *s_.pendingColorSnapValue;
    // Cleared before publishing so the question closes in the same update that shows the new
    // value.
    s_.pendingColorSnapValue.reset();
    publish(Part::options);
    const SessionItem* session = selectedSession();
    if (s_.selectedMode == TraceMode::facetor || routedToTracer(session) || session == nullptr)
        return;
    // Also while a trace runs: the re-trace then waits at the front of the queue.
    retraceCurrentSession(s_.selectedMode);
}

void StudioViewModel::cancelPendingColorSnapRetrace() {
    // The pending value is dropped and the enabled flag keeps its old value.
    s_.pendingColorSnapValue.reset();
    publish(Part::options);
}

// ---- the subject ----

void StudioViewModel::isolateSubjectWithVision() {
    const SessionItem* session = selectedSession();
    // Only one isolation at a time, never during a trace, and only for a selected session.
    if (s_.isRunning || s_.isIsolatingVision || session == nullptr)
        return;
    // The handler looks the session up again by this ID instead of keeping the pointer, and skips
    // the update if the session has gone.
    const QUuid sessionID = session->id;
    // Kept so the label can be put back once isolation ends.
    const std::string stageBefore = s_.stageLabel;
    s_.isIsolatingVision = true;
    s_.stageLabel = kIsolatingStage;
    publish(Part::busy);
    publish(Part::runState);
    // Always from the file as enqueued, so a cut-out is never cut out again.
    auto isolated = in_->services.subjectIsolation->removeBackground(session->originalSourceURL);
    whenSettled(std::move(isolated), this, [this, sessionID, stageBefore](Outcome<fs::path> outcome) {
        // The stage shown names no isolation once none runs.
        if (!s_.isRunning && s_.stageLabel == kIsolatingStage) {
            s_.stageLabel = stageBefore;
            publish(Part::runState);
        }
        if (!outcome.ok()) {
            if (!outcome.cancelled)
                showToast(outcome.error, ToastStyle::warning);
        } else if (SessionItem* found = sessionWithID(sessionID)) {
            found->sourceURL = *outcome.value;
            found->bgRemovedByVision = true;
            // The old thumbnail is dropped and the cache entry for the new file invalidated so the
            // cut-out is shown.
            found->thumbnailData.reset();
            in_->services.thumbnails->invalidate(*outcome.value);
            publish(Part::sessions);
            const SessionItem* selected = selectedSession();
            // Re-traced only if the session is still the selected one; otherwise only its source
            // changes.
            if (selected != nullptr && selected->id == sessionID)
                retraceCurrentSession(s_.selectedMode);
            showToast("Background removed \u2014 re-tracing foreground", ToastStyle::success);
        }
        // Cleared on every outcome, so another isolation can start.
        s_.isIsolatingVision = false;
        publish(Part::busy);
    });
}

void StudioViewModel::revertVisionBackground() {
    const SessionItem* selected = selectedSession();
    // Only a background removed by isolation can be reverted, and never during a trace.
    if (s_.isRunning || selected == nullptr || !selected->bgRemovedByVision)
        return;
    // Looked up by ID to get a session that can be changed.
    SessionItem* session = sessionWithID(selected->id);
    session->sourceURL = session->originalSourceURL;
    session->bgRemovedByVision = false;
    session->thumbnailData.reset();
    // Invalidates the original file's thumbnail so the image shown matches the restored source.
    in_->services.thumbnails->invalidate(session->originalSourceURL);
    publish(Part::sessions);
    retraceCurrentSession(s_.selectedMode);
    showToast("Restored original image \u2014 re-tracing", ToastStyle::info);
}

void StudioViewModel::overrideAutoRoute() {
    const SessionItem* session = selectedSession();
    // Overriding needs a result with a route decision to reverse.
    if (s_.isRunning || session == nullptr || !session->result || !session->result->routeDecision)
        return;
    // A result routed to the tracer is traced again in accurate mode; any other routed result is
    // traced as facetor.
    retraceCurrentSession(routedToTracer(session) ? TraceMode::accurate : TraceMode::facetor);
}

}  // namespace qv::app
