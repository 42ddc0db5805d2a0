// Whole new documents for a candidate (text recovery, outlining, region re-traces, presets,
// cut-ready) installed as its new base with one undo step; switching the candidate or the session
// shown; and the fabrication preflight of what the canvas shows.

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"

namespace qv::app {
namespace {

// Shown when another whole-document operation already holds the active candidate.
constexpr const char* kCandidateBusy = "This result is still being changed; try again when that is done.";
// Shown when the candidate's base revision moved between the ticket and the outcome.
constexpr const char* kDocumentChangedMeanwhile = "The drawing changed while this ran, so nothing was applied.";

}  // namespace

// Reserves the active candidate for one whole-document operation at a time. The ticket keeps the
// base revision at the start for applyBakedOutcome to compare. Returns nullopt without an active
// candidate or when the candidate is already reserved.
std::optional<StudioViewModel::WholeDocumentTicket> StudioViewModel::beginWholeDocumentOperation() {
    const std::optional<CandidateRef> ref = activeCandidateRef();
    if (!ref || in_->wholeDocumentOperations.contains(*ref))
        return std::nullopt;
    in_->wholeDocumentOperations.insert(*ref);
    return WholeDocumentTicket{*ref, candidateState(*ref)->baseRevision};
}

// Must follow each ticket that beginWholeDocumentOperation issued, on failure paths too, or the
// candidate stays busy.
void StudioViewModel::endWholeDocumentOperation(const WholeDocumentTicket& ticket) {
    in_->wholeDocumentOperations.erase(ticket.candidate);
}

bool StudioViewModel::applyBakedOutcome(const WholeDocumentTicket& ticket, const std::string& newBaseSVG,
                                        const ApplyEditsResponse& applied,
                                        const std::optional<FabricationAuditDTO>& preflight,
                                        const std::optional<std::vector<std::string>>& presetWarnings,
                                        const std::optional<std::vector<PresetColorSpec>>& presetColorSpecs) {
    CandidateSessionState* state = candidateState(ticket.candidate);
    // Started from a base that has been replaced since (an undo, a reset, a new result): the
    // outcome would throw away what replaced it.
    if (state == nullptr || state->baseRevision != ticket.baseRevision)
        return false;
    // Works on a copy and pushes the untouched state as one undo snapshot, so a single undo
    // restores everything replaced below.
    CandidateSessionState baked = *state;
    pushUndoSnapshot(baked, ticket.candidate, std::nullopt);

    baked.cutBaseSvgText = newBaseSVG;
    // Bumps the base revision, so any ticket taken before this one now fails its check.
    newBaseRevision(baked);
    baked.baseColors = applied.inspection.colors;
    // Colour and text edits referred to the old base and are dropped.
    clearColourAndTextEdits(baked);
    baked.stripBackground.reset();
    // Layers the render reports hidden stay hidden on the new base.
    baked.hiddenLayers.clear();
    for (const LayerInfo& layer : applied.inspection.layers)
        if (!layer.visible)
            baked.hiddenLayers.insert(layer.id);

    baked.editedSvgText = applied.svgText;
    baked.inspection = applied.inspection;
    baked.renderedPngB64 = applied.renderedPngB64;
    // Optional parts of the response keep the copied old values when absent.
    if (applied.diffPngB64)
        baked.diffPngB64 = *applied.diffPngB64;
    if (applied.metrics)
        baked.metrics = *applied.metrics;
    if (presetWarnings)
        baked.presetWarnings = *presetWarnings;
    if (presetColorSpecs)
        baked.presetColorSpecs = *presetColorSpecs;
    if (preflight)
        baked.fabricationAudit = *preflight;
    *state = std::move(baked);
    publish(Part::sessions);
    refreshCodePreview();
    // When the caller brought no audit, a fresh one is requested for the new drawing.
    if (!preflight)
        refreshFabricationPreflight();
    return true;
}

// ---- the frame of the operations that replace a document ----

std::optional<StudioViewModel::WholeDocumentStart> StudioViewModel::startWholeDocumentRun(
    bool StudioViewState::*busyFlag) {
    // Refuses while a trace runs, while the given busy flag is set, or without an active
    // candidate. busyFlag may be null for operations without their own flag.
    if (s_.isRunning || (busyFlag != nullptr && s_.*busyFlag) || !activeCandidateRef())
        return std::nullopt;
    const std::optional<WholeDocumentTicket> ticket = beginWholeDocumentOperation();
    if (!ticket) {
        showToast(kCandidateBusy, ToastStyle::info);
        return std::nullopt;
    }
    // Pending edits are written out synchronously so the operation starts from text that includes
    // them. On failure the banner shows the error and the reservation is released.
    const EditFlush flush = flushPendingEditsSync();
    if (flush.outcome != EditFlush::Outcome::flushed) {
        setErrorBanner(flush.error);
        endWholeDocumentOperation(*ticket);
        return std::nullopt;
    }
    if (busyFlag != nullptr) {
        s_.*busyFlag = true;
        publish(Part::busy);
    }
    return WholeDocumentStart{*ticket, flush.svgText};
}

// Counterpart of startWholeDocumentRun, and must get the same busyFlag so the flag is cleared.
void StudioViewModel::endWholeDocumentRun(const WholeDocumentTicket& ticket, bool StudioViewState::*busyFlag) {
    endWholeDocumentOperation(ticket);
    if (busyFlag != nullptr) {
        s_.*busyFlag = false;
        publish(Part::busy);
    }
}

void StudioViewModel::installWholeDocument(const WholeDocumentTicket& ticket, const std::string& newBaseSVG,
                                           const ApplyEditsResponse& applied,
                                           const std::optional<FabricationAuditDTO>& preflight,
                                           const std::optional<std::vector<std::string>>& presetWarnings,
                                           const std::optional<std::vector<PresetColorSpec>>& presetColorSpecs,
                                           const std::string& successToast) {
    // A false result means the base changed meanwhile, so the info toast replaces the success
    // toast.
    if (applyBakedOutcome(ticket, newBaseSVG, applied, preflight, presetWarnings, presetColorSpecs))
        showToast(successToast, ToastStyle::success);
    else
        showToast(kDocumentChangedMeanwhile, ToastStyle::info);
}

// Runs an engine apply pass carrying only the candidate's hidden layers and the given revert
// indices. It uses the result's job id when the session still exists, and nullopt otherwise.
QFuture<ApplyEditsResponse> StudioViewModel::hiddenLayerPass(const WholeDocumentTicket& ticket,
                                                             const std::string& svgText,
                                                             const std::set<std::int64_t>& revertRetypeIndices) {
    const SessionItem* session = sessionWithID(ticket.candidate.sessionID);
    const CandidateSessionState* state = candidateState(ticket.candidate);
    SVGEdit::SVGEdits edits;
    if (state != nullptr)
        edits.hiddenLayers = state->hiddenLayers;
    edits.revertRetypeIndices = revertRetypeIndices;
    return in_->services.engine->applyEdits(session ? resultJobID(*session) : std::nullopt, svgText, edits);
}

// ---- selection ----

void StudioViewModel::selectCandidate(std::int64_t index) {
    // Out-of-range indices are ignored. For example, with three candidates, index 3 or -1 changes
    // nothing.
    const SessionItem* selected = selectedSession();
    if (selected == nullptr || !selected->result || index < 0 ||
        index >= static_cast<std::int64_t>(selected->result->candidates.size()))
        return;
    // The hovered layer belonged to the previous candidate.
    s_.hoveredLayerID.reset();
    publish(Part::canvas);
    sessionWithID(selected->id)->selectedCandidateIndex = index;
    publish(Part::sessions);
    refreshCodePreview();
    refreshFabricationPreflight();
}

void StudioViewModel::handleSelectedSessionChanged() {
    // A different session drops the hover and any region selection, refits the zoom, takes the
    // session's mode, and refreshes the code and the audit.
    s_.hoveredLayerID.reset();
    stopRegionRetrace();
    s_.regionSelectMode = false;
    s_.pendingRegionRect.reset();
    publish(Part::canvas);
    zoomFit();
    syncSelectedModeWithActiveSession();
    refreshCodePreview();
    refreshFabricationPreflight();
}

// The audit runs on the engine's worker; of several asked for, only the latest one's answer is
// stored, on the candidate it was asked for.
void StudioViewModel::refreshFabricationPreflight() {
    const std::optional<std::string> svg = displayedSVGText();
    const SessionItem* session = selectedSession();
    const CandidateDTO* candidate = selectedCandidate();
    if (!svg || session == nullptr || candidate == nullptr)
        return;
    const CandidateRef ref{session->id, candidate->name};
    // Cancels the previous audit and numbers this one. If refreshes 5 and 6 are both pending, 5
    // settles with 5 != 6 and is dropped.
    in_->preflightStop.request_stop();
    in_->preflightStop = std::stop_source();
    const std::uint64_t generation = ++in_->preflightGeneration;
    auto audited = in_->services.engine->preflightSVG(*svg, in_->preflightStop.get_token());
    whenSettled(std::move(audited), this, [this, ref, generation](Outcome<FabricationAuditDTO> audit) {
        if (generation != in_->preflightGeneration || !audit.ok())
            return;
        // Stored on the candidate captured at request time, even if the selection moved since.
        // Skipped if that candidate no longer exists.
        if (CandidateSessionState* state = candidateState(ref)) {
            state->fabricationAudit = *audit.value;
            publish(Part::sessions);
        }
    });
}

}  // namespace qv::app
