// Edits of the selected candidate from the inspector: the state changes at once, an undo snapshot
// is recorded first (a burst of one control's values coalesces into one), and the candidate is
// rendered again from its base after a delay that suits the control. Undo and redo, and the
// synchronous flush that whole-document operations start from.

#include <algorithm>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/strings/strings.h"
#include "base/svg/svg_edit.h"

namespace qv::app {
namespace {

// A colour well reports while it is dragged, a text field on every key: only the last value of a
// burst renders. Switches and buttons render at once.
constexpr std::uint64_t kColorDebounceMs = 80;
constexpr std::uint64_t kTextDebounceMs = 250;
// Values of one control closer together than this make one undo step; each extends it.
constexpr auto kUndoCoalesceWindow = std::chrono::milliseconds(850);
// Snapshots hold whole SVG texts; this many per candidate bounds the memory they take.
constexpr std::size_t kUndoLimit = 30;

SVGEdit::SVGEdits editsOf(const CandidateSessionState& state) {
    SVGEdit::SVGEdits edits;
    edits.hiddenLayers = state.hiddenLayers;
    edits.colorOverrides = state.colorOverrides;
    edits.textOverrides = state.textOverrides;
    edits.fontOverrides = state.fontOverrides;
    edits.fontWeightOverrides = state.fontWeightOverrides;
    edits.stripBackground = state.stripBackground;
    edits.targetPalette = state.targetPalette;
    edits.maxColors = state.maxColors;
    edits.monochromeCurrentColor = state.monochromeCurrentColor;
    edits.useCSSVars = state.useCSSVars;
    return edits;
}

}  // namespace

// ---- the shared edit path ----

std::optional<StudioViewModel::CandidateRef> StudioViewModel::activeCandidateRef() const {
    const SessionItem* session = selectedSession();
    const CandidateDTO* candidate = selectedCandidate();
    if (session == nullptr || candidate == nullptr || !session->candidateStates.contains(candidate->name))
        return std::nullopt;
    return CandidateRef{session->id, candidate->name};
}

CandidateSessionState* StudioViewModel::candidateState(const CandidateRef& ref) {
    SessionItem* session = sessionWithID(ref.sessionID);
    if (session == nullptr)
        return nullptr;
    const auto found = session->candidateStates.find(ref.candidateName);
    return found == session->candidateStates.end() ? nullptr : &found->second;
}

void StudioViewModel::newBaseRevision(CandidateSessionState& state) {
    state.baseRevision = in_->nextBaseRevision++;
}

void StudioViewModel::modifyActiveCandidateState(std::uint64_t debounceMs,
                                                 const std::optional<std::string>& coalesceGroup,
                                                 bool recordUndo,
                                                 const std::function<void(CandidateSessionState&)>& mutate) {
    const std::optional<CandidateRef> ref = activeCandidateRef();
    if (!ref)
        return;
    CandidateSessionState* state = candidateState(*ref);
    CandidateSessionState edited = *state;
    if (recordUndo)
        pushUndoSnapshot(edited, *ref, coalesceGroup);
    mutate(edited);
    *state = std::move(edited);
    publish(Part::sessions);
    scheduleRender(*ref, debounceMs);
}

void StudioViewModel::pushUndoSnapshot(CandidateSessionState& state, const CandidateRef& ref,
                                       const std::optional<std::string>& coalesceGroup) {
    const StudioClock::TimePoint now = in_->services.clock->now();
    const auto mark = in_->coalescing.find(ref);
    if (coalesceGroup && mark != in_->coalescing.end() && mark->second.group == coalesceGroup &&
        now - mark->second.time < kUndoCoalesceWindow) {
        mark->second.time = now;
        return;
    }
    state.undoStack.push_back(state.makeEditSnapshot());
    if (state.undoStack.size() > kUndoLimit)
        state.undoStack.erase(state.undoStack.begin(),
                              state.undoStack.end() - static_cast<std::ptrdiff_t>(kUndoLimit));
    state.redoStack.clear();
    in_->coalescing[ref] = {coalesceGroup, now};
}

// The candidate's one pending render is replaced: its delay starts again and a render already
// asked for is stopped. Renders of other candidates go on.
void StudioViewModel::scheduleRender(const CandidateRef& ref, std::uint64_t debounceMs) {
    cancelRender(ref);
    Internals::PendingRender& slot = in_->renders[ref];
    slot.generation = in_->nextRenderGeneration++;
    const std::uint64_t generation = slot.generation;
    if (debounceMs == 0) {
        renderCandidate(ref, generation);
        return;
    }
    slot.delay = in_->services.clock->startTimer(
        std::chrono::milliseconds(debounceMs), [this, ref, generation] { renderCandidate(ref, generation); });
}

void StudioViewModel::cancelRender(const CandidateRef& ref) {
    const auto found = in_->renders.find(ref);
    if (found == in_->renders.end())
        return;
    found->second.stop.request_stop();
    in_->renders.erase(found);
}

// Every render applies all of the candidate's edits to its base from scratch. Its answer is
// dropped when a newer render of the candidate replaced it or the base changed meanwhile (a bake,
// an undo, a new result); edits made in between survive, since only the render's outputs are
// written.
void StudioViewModel::renderCandidate(const CandidateRef& ref, std::uint64_t generation) {
    const auto slot = in_->renders.find(ref);
    if (slot == in_->renders.end() || slot->second.generation != generation)
        return;
    const SessionItem* session = sessionWithID(ref.sessionID);
    const CandidateSessionState* state = candidateState(ref);
    if (state == nullptr) {
        in_->renders.erase(slot);
        return;
    }
    const std::optional<std::string> jobID = resultJobID(*session);
    const std::uint64_t revision = state->baseRevision;
    const std::stop_token stop = slot->second.stop.get_token();
    auto rendered =
        in_->services.engine->applyEdits(jobID, state->effectiveBaseSvgText(), editsOf(*state), stop);
    whenSettled(std::move(rendered), this,
                [this, ref, generation, revision](Outcome<ApplyEditsResponse> answer) {
                    const auto pending = in_->renders.find(ref);
                    if (pending == in_->renders.end() || pending->second.generation != generation)
                        return;
                    if (!answer.ok() && !answer.cancelled) {
                        // The canvas keeps the last good render. The render stays listed: its
                        // edits are not in the edited SVG, so an export applies them itself.
                        setErrorBanner(answer.error);
                        return;
                    }
                    in_->renders.erase(pending);
                    if (answer.cancelled)
                        return;
                    CandidateSessionState* current = candidateState(ref);
                    if (current == nullptr || current->baseRevision != revision)
                        return;
                    const ApplyEditsResponse& response = *answer.value;
                    current->editedSvgText = response.svgText;
                    current->inspection = response.inspection;
                    current->renderedPngB64 = response.renderedPngB64;
                    if (response.diffPngB64)
                        current->diffPngB64 = *response.diffPngB64;
                    if (response.metrics)
                        current->metrics = *response.metrics;
                    publish(Part::sessions);
                    refreshCodePreview();
                    refreshFabricationPreflight();
                });
}

StudioViewModel::EditFlush StudioViewModel::flushPendingEditsSync() {
    const std::optional<CandidateRef> ref = activeCandidateRef();
    if (!ref)
        return {};
    cancelRender(*ref);
    CandidateSessionState* state = candidateState(*ref);
    EditFlush flush;
    try {
        flush.svgText = SVGEdit::applySVGEdits(state->effectiveBaseSvgText(), editsOf(*state));
    } catch (const std::exception& error) {
        flush.outcome = EditFlush::Outcome::failed;
        flush.error = error.what();
        return flush;
    }
    flush.outcome = EditFlush::Outcome::flushed;
    state->editedSvgText = flush.svgText;
    publish(Part::sessions);
    return flush;
}

// ---- undo and redo ----

bool StudioViewModel::canUndo() const {
    const CandidateSessionState* state = activeCandidateState();
    return state != nullptr && !state->undoStack.empty();
}

bool StudioViewModel::canRedo() const {
    const CandidateSessionState* state = activeCandidateState();
    return state != nullptr && !state->redoStack.empty();
}

void StudioViewModel::undoActiveEdits() {
    stepEditHistory(EditCommand::undo);
}

void StudioViewModel::redoActiveEdits() {
    stepEditHistory(EditCommand::redo);
}

void StudioViewModel::stepEditHistory(EditCommand command) {
    // A text field being edited keeps its own undo.
    if (in_->services.windowing->sendToFocusedTextEditor(command))
        return;
    if (mainWindow_ && in_->services.windowing->activeWindow() != mainWindow_.data())
        return;
    const std::optional<CandidateRef> ref = activeCandidateRef();
    if (!ref)
        return;
    CandidateSessionState* state = candidateState(*ref);
    const bool undo = command == EditCommand::undo;
    std::vector<CandidateEditSnapshot>& from = undo ? state->undoStack : state->redoStack;
    std::vector<CandidateEditSnapshot>& to = undo ? state->redoStack : state->undoStack;
    if (from.empty())
        return;
    const CandidateEditSnapshot snapshot = std::move(from.back());
    from.pop_back();
    to.push_back(state->makeEditSnapshot());
    state->restore(snapshot);
    newBaseRevision(*state);
    // The next edit records a fresh snapshot, even within its group's window.
    in_->coalescing.erase(*ref);
    publish(Part::sessions);
    modifyActiveCandidateState(0, std::nullopt, false, [](CandidateSessionState&) {});
    showToast(undo ? "Undid edit" : "Redid edit", ToastStyle::info);
}

// ---- the edits ----

void StudioViewModel::setColorOverride(const std::string& originalHex, const std::string& newHex) {
    modifyActiveCandidateState(kColorDebounceMs, "color:" + originalHex, true,
                               [&](CandidateSessionState& state) {
                                   if (strings::toLower(newHex) == strings::toLower(originalHex))
                                       state.colorOverrides.erase(originalHex);
                                   else
                                       state.colorOverrides[originalHex] = newHex;
                               });
}

void StudioViewModel::setTextOverride(std::int64_t index, const std::string& newText,
                                      const std::optional<std::string>& originalContent) {
    modifyActiveCandidateState(kTextDebounceMs, "text:" + std::to_string(index), true,
                               [&](CandidateSessionState& state) {
                                   if (originalContent && *originalContent == newText)
                                       state.textOverrides.erase(index);
                                   else
                                       state.textOverrides[index] = newText;
                               });
}

void StudioViewModel::setTextFontOverride(std::int64_t index, const std::string& fontFamily) {
    modifyActiveCandidateState(0, "font:" + std::to_string(index), true, [&](CandidateSessionState& state) {
        state.fontOverrides[index] = fontFamily;
    });
}

void StudioViewModel::toggleLayerVisibility(const std::string& layerID) {
    modifyActiveCandidateState(0, std::nullopt, true, [&](CandidateSessionState& state) {
        if (!state.hiddenLayers.erase(layerID))
            state.hiddenLayers.insert(layerID);
    });
}

void StudioViewModel::showAllLayers() {
    modifyActiveCandidateState(0, std::nullopt, true,
                               [](CandidateSessionState& state) { state.hiddenLayers.clear(); });
}

void StudioViewModel::setStripBackground(bool strip) {
    modifyActiveCandidateState(0, std::nullopt, true,
                               [strip](CandidateSessionState& state) { state.stripBackground = strip; });
}

void StudioViewModel::setMonochromeCurrentColor(bool on) {
    modifyActiveCandidateState(0, std::nullopt, true,
                               [on](CandidateSessionState& state) { state.monochromeCurrentColor = on; });
}

void StudioViewModel::setUseCSSVars(bool on) {
    modifyActiveCandidateState(0, std::nullopt, true,
                               [on](CandidateSessionState& state) { state.useCSSVars = on; });
}

// A spot limit, "Auto" included, ends a palette lock: the picker's choice and the colours the
// render applies go together, never one without the other.
void StudioViewModel::setSpotColorLimit(const std::optional<std::int64_t>& maxColors) {
    modifyActiveCandidateState(0, std::nullopt, true, [&](CandidateSessionState& state) {
        state.selectedPaletteID.reset();
        state.targetPalette.reset();
        state.maxColors = maxColors;
    });
}

void StudioViewModel::applyBrandPalette(const std::optional<BrandPalette>& palette) {
    modifyActiveCandidateState(0, std::nullopt, true, [&](CandidateSessionState& state) {
        state.selectedPaletteID = palette ? std::optional<QUuid>(palette->id) : std::nullopt;
        state.targetPalette =
            palette ? std::optional<std::vector<std::string>>(palette->hexes) : std::nullopt;
        if (palette)
            state.maxColors.reset();
    });
}

void StudioViewModel::resetSwatchOverridesOnly() {
    modifyActiveCandidateState(0, std::nullopt, true,
                               [](CandidateSessionState& state) { state.colorOverrides.clear(); });
}

void StudioViewModel::resetBrandColorRules() {
    modifyActiveCandidateState(0, std::nullopt, true, [](CandidateSessionState& state) {
        state.selectedPaletteID.reset();
        state.targetPalette.reset();
        state.maxColors.reset();
        state.monochromeCurrentColor = false;
        state.useCSSVars = false;
    });
}

void StudioViewModel::resetAllEdits() {
    modifyActiveCandidateState(0, std::nullopt, true, [this](CandidateSessionState& state) {
        state.cutBaseSvgText.reset();
        newBaseRevision(state);
        state.baseColors = state.initialBaseColors;
        state.stripBackground = state.initialStripBackground;
        state.hiddenLayers.clear();
        clearColourAndTextEdits(state);
        state.simplifyTolerance = 0;
        state.closeOpenPaths = true;
        state.expandStrokes = false;
        state.weldSameColor = false;
        state.knockoutOverlaps = false;
        state.outlineTextOnCut = false;
        state.presetWarnings.clear();
        state.presetColorSpecs.clear();
    });
}

}  // namespace qv::app
