/*
 * Reads the studio view model and answers the stage's questions without keeping any state of its
 * own. stageKindFor checks the selected session in a fixed order, so an earlier state hides a
 * later one. The two banner functions return the selected session only while every condition for
 * the banner holds. canvasInputsFor copies the view model's display settings and picks the images
 * and artboard size from the result, the session or the active candidate. StageWidthTracker is the
 * one stateful piece: it keeps the last width it took and ignores small changes.
 */
#include "app/views/stage/stage_decisions.h"

#include <cmath>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/winner_match.h"

namespace qv::app {
namespace {

// Changes this small come from layout rounding, not from the user resizing the window.
constexpr double kWidthJitter = 2;
// The side used when neither the result nor the session reports a positive size.
constexpr std::int64_t kCanvasUnknownSide = 1024;

// The first positive side wins: the result's, then the session's, else 1024. For example, result 0
// and session 800 give 800, and both at 0 or below give 1024.
std::int64_t knownSide(std::int64_t fromResult, std::int64_t fromSession) {
    if (fromResult > 0)
        return fromResult;
    if (fromSession > 0)
        return fromSession;
    return kCanvasUnknownSide;
}

}  // namespace

// A result is checked before tracing, so a session with a result reads as completed even while it
// traces. Tracing is checked before the error, so a running retry hides an old error. A session
// with neither is queued when the view model reports a queue position and stopped otherwise.
StageKind stageKindFor(const StudioViewModel& vm) {
    const SessionItem* session = vm.selectedSession();
    if (session == nullptr)
        return StageKind::onboarding;
    if (session->result)
        return StageKind::completed;
    if (vm.isTracing(session->id))
        return StageKind::running;
    if (session->errorMessage)
        return StageKind::failed;
    return vm.queuePosition(session->id) ? StageKind::queued : StageKind::stopped;
}

// The banner hides as soon as the active model is downloaded, even while the session is still in
// the fallback set.
const SessionItem* missingModelBannerSession(const StudioViewModel& vm) {
    const SessionItem* session = vm.selectedSession();
    if (session == nullptr || !vm.missingModelFallbackSessionIDs().contains(session->id) ||
        vm.isActiveAIModelDownloaded())
        return nullptr;
    return session;
}

const SessionItem* qaBannerSession(const StudioViewModel& vm) {
    const SessionItem* session = vm.selectedSession();
    // Any one of these hides the banner: no selection, not marked for review, no result, any trace
    // running, or dismissed for this session.
    if (session == nullptr || !session->needsQAReview || !session->result || vm.isRunning() ||
        vm.dismissedQABannerSessionIDs().contains(session->id))
        return nullptr;
    return session;
}

double qaBannerMatch(const StudioViewModel& vm, const SessionItem& session) {
    // The shown candidate's SSIM takes precedence over the result's winner.
    if (const CandidateSessionState* state = vm.activeCandidateState())
        return state->metrics.ssim;
    return session.result ? winnerMatch(*session.result) : 0.0;
}

int qaThresholdPercent(double qaMinSSIM) {
    // Example: 0.925 gives 92.5, rounded to 93, and 0.8 gives 80.
    return static_cast<int>(std::lround(qaMinSSIM * 100));
}

CanvasInputs canvasInputsFor(const StudioViewModel& vm) {
    CanvasInputs inputs;
    inputs.displayMode = vm.canvasMode();
    inputs.backdrop = vm.resolvedCanvasBackdrop();
    inputs.highlightedLayerId = vm.hoveredLayerID();
    inputs.svgText = vm.displayedSVGText();
    const SessionItem* session = vm.selectedSession();
    // Null when there is no selection or the selection has no result, so the later reads can test
    // one pointer.
    const CompleteResultDTO* result = session != nullptr && session->result ? &*session->result : nullptr;
    if (result != nullptr)
        inputs.origPngB64 = result->origPngB64;
    // When a candidate state exists, only its diff is used. If that diff is empty, the result's
    // diff is not used as a fallback and the canvas gets no diff.
    if (const CandidateSessionState* state = vm.activeCandidateState()) {
        if (!state->diffPngB64.empty())
            inputs.diffPngB64 = state->diffPngB64;
    } else if (result != nullptr && !result->diffPngB64.empty()) {
        inputs.diffPngB64 = result->diffPngB64;
    }
    // Each side is resolved on its own, so a result's width can pair with a session's height.
    inputs.origWidth = knownSide(result ? result->origWidth : 0, session ? session->origWidth : 0);
    inputs.origHeight = knownSide(result ? result->origHeight : 0, session ? session->origHeight : 0);
    inputs.fitToWindow = vm.fitToWindow();
    inputs.zoomScale = vm.zoomScale();
    inputs.regionSelectMode = vm.regionSelectMode();
    inputs.pendingRegion = vm.pendingRegionRect();
    inputs.isRetracingRegion = vm.isRetracingRegion();
    return inputs;
}

bool StageWidthTracker::take(double measured) {
    // The negated comparison also turns away NaN. From 760, a reading of 761.5 (1.5 away) or 762
    // (exactly 2 away) is ignored, and 763 is taken.
    if (!(measured > 0) || std::fabs(width_ - measured) <= kWidthJitter)
        return false;
    width_ = measured;
    return true;
}

}  // namespace qv::app
