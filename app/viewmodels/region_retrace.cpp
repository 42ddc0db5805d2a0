// Re-tracing a rectangle of the selected candidate and splicing it in: the canvas's region tool,
// the rectangle it chose, the re-trace with its one undo step, and stopping it. Each re-trace has a
// run token, so a stopped one's late answer never touches the run that replaced it.

#include <QString>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"

namespace qv::app {

void StudioViewModel::setRegionSelectMode(bool on) {
    const bool allowed = displayedSVGText().has_value() && !s_.isRunning && !s_.isRetracingRegion;
    if (!allowed) {
        s_.regionSelectMode = false;
        publish(Part::canvas);
        return;
    }
    s_.regionSelectMode = on;
    if (!on)
        s_.pendingRegionRect.reset();
    if (on && s_.canvasMode == CanvasDisplayMode::code)
        s_.canvasMode = CanvasDisplayMode::vector;
    publish(Part::canvas);
}

void StudioViewModel::toggleRegionSelectMode() {
    setRegionSelectMode(!s_.regionSelectMode);
}

void StudioViewModel::selectRegionForRetrace(const NormalizedRect& rect) {
    // A drag too small to re-trace (or outside the canvas) is no rectangle.
    if (!rect.isValidRegion())
        return;
    s_.pendingRegionRect = rect.clamped();
    s_.regionSelectMode = true;
    publish(Part::canvas);
}

void StudioViewModel::cancelPendingRegion() {
    s_.pendingRegionRect.reset();
    s_.regionSelectMode = false;
    publish(Part::canvas);
}

void StudioViewModel::notifyRegionTooSmall() {
    showToast("Drag a slightly larger area (at least 8\u00d78 px) to re-trace.", ToastStyle::info);
}

void StudioViewModel::executeRegionRetrace(TraceMode mode) {
    if (s_.isRetracingRegion || !s_.pendingRegionRect)
        return;
    const std::optional<WholeDocumentStart> start = startWholeDocumentRun(nullptr);
    if (!start)
        return;
    const NormalizedRect rect = *s_.pendingRegionRect;
    const SessionItem& session = *sessionWithID(start->ticket.candidate.sessionID);
    const std::uint64_t token = in_->nextRunToken++;
    in_->regionRun = Internals::RegionRun{token, start->ticket, rect};
    in_->regionRetraceStop.request_stop();
    in_->regionRetraceStop = std::stop_source();
    s_.regionSelectMode = false;
    s_.isRetracingRegion = true;
    publish(Part::canvas);

    auto retraced = in_->services.engine->retraceRegion(resultJobID(session), session.sourceURL, start->svgText,
                                                        rect, mode, s_.colorSnapEnabled,
                                                        in_->regionRetraceStop.get_token());
    whenSettled(std::move(retraced), this, [this, token](Outcome<RegionRetraceOutcome> outcome) {
        // Stopped meanwhile (cancelled, another session selected, deleted, shut down): whoever
        // stopped it has put the tool back already.
        if (!in_->regionRun || in_->regionRun->token != token)
            return;
        if (!outcome.ok()) {
            endRegionRetrace(true);
            if (!outcome.cancelled)
                setErrorBanner(outcome.error);
            return;
        }
        const RegionRetraceResult& result = outcome.value->result;
        const WholeDocumentTicket ticket = in_->regionRun->ticket;
        in_->regionRun.reset();
        endWholeDocumentOperation(ticket);
        s_.isRetracingRegion = false;
        s_.pendingRegionRect.reset();
        publish(Part::canvas);
        installWholeDocument(ticket, result.svgText, outcome.value->applied, std::nullopt, std::nullopt, std::nullopt,
                             QString::asprintf("Re-traced region (%s) in %.2fs \u2014 Ctrl+Z to undo",
                                               result.groupID.c_str(), result.elapsedSeconds)
                                 .toStdString());
    });
}

// The running re-trace ends without a result: the candidate is released and, when the session it
// ran on is still the one shown and `keepSelection` says so, its rectangle is offered again.
void StudioViewModel::endRegionRetrace(bool keepSelection) {
    if (!in_->regionRun)
        return;
    const Internals::RegionRun run = *in_->regionRun;
    in_->regionRun.reset();
    endWholeDocumentOperation(run.ticket);
    s_.isRetracingRegion = false;
    const SessionItem* selected = selectedSession();
    if (keepSelection && selected != nullptr && selected->id == run.ticket.candidate.sessionID) {
        s_.pendingRegionRect = run.rect;
        s_.regionSelectMode = true;
    }
    publish(Part::canvas);
}

void StudioViewModel::cancelActiveRegionRetrace() {
    if (!s_.isRetracingRegion)
        return;
    in_->regionRetraceStop.request_stop();
    in_->regionRetraceStop = std::stop_source();
    endRegionRetrace(true);
    showToast("Region re-trace cancelled", ToastStyle::info);
}

// A change of selection, a deletion and shut-down stop the re-trace and leave the tool alone.
void StudioViewModel::stopRegionRetrace() {
    in_->regionRetraceStop.request_stop();
    in_->regionRetraceStop = std::stop_source();
    if (in_->regionRun) {
        endWholeDocumentOperation(in_->regionRun->ticket);
        in_->regionRun.reset();
    }
    if (!s_.isRetracingRegion)
        return;
    s_.isRetracingRegion = false;
    publish(Part::canvas);
}

}  // namespace qv::app
