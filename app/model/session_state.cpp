/*
 * Builds and tracks the edit state of each candidate in a session item. applyResult seeds one
 * CandidateSessionState per candidate through freshFor and points the selection at the winner.
 * hasManualEdits compares a state with those fresh values. makeEditSnapshot and restore move the
 * edit settings and base texts in and out of a CandidateEditSnapshot.
 */
#include "app/model/session_state.h"

namespace qv::app {
namespace {

// Below this a simplification tolerance removes nothing a user would see; it is not an edit.
constexpr double kSimplifyToleranceEditAbove = 0.01;

}  // namespace

// Example: a candidate with bgStripped true gets stripBackground and initialStripBackground both
// true, so hasManualEdits reports no edit until stripBackground changes.
CandidateSessionState CandidateSessionState::freshFor(const CandidateDTO& candidate) {
    CandidateSessionState state;
    state.baseSvgText = candidate.svgText;
    state.editedSvgText = candidate.svgText;
    state.renderedPngB64 = candidate.renderedPngB64;
    state.diffPngB64 = candidate.diffPngB64;
    state.metrics = candidate.metrics;
    state.inspection = candidate.inspection;
    state.initialBaseColors = candidate.inspection.colors;
    state.baseColors = candidate.inspection.colors;
    if (candidate.bgStripped)
        state.stripBackground = true;
    state.initialStripBackground = state.stripBackground;
    state.simplifyTolerance = 0;
    state.closeOpenPaths = true;
    state.dxfUnits = "mm";
    state.dxfVersion = "R12";
    state.selectedPresetID = "cricut_vinyl";
    state.presetMaxColors = 4;
    state.presetIncludeUnderbase = true;
    state.presetChokePt = 0.5;
    state.presetVariant = "journal";
    return state;
}

// Each term is a change from the freshFor values: closeOpenPaths starts true, so false counts, and
// a tolerance of 0.005 does not count while 0.02 does.
bool CandidateSessionState::hasManualEdits() const {
    return !hiddenLayers.empty() || !colorOverrides.empty() || !textOverrides.empty() || !fontOverrides.empty() ||
           !fontWeightOverrides.empty() || stripBackground != initialStripBackground || targetPalette.has_value() ||
           maxColors.has_value() || monochromeCurrentColor || useCSSVars ||
           simplifyTolerance > kSimplifyToleranceEditAbove || !closeOpenPaths || expandStrokes || weldSameColor ||
           knockoutOverlaps || outlineTextOnCut || cutBaseSvgText.has_value();
}

const std::string& CandidateSessionState::effectiveBaseSvgText() const {
    return cutBaseSvgText ? *cutBaseSvgText : baseSvgText;
}

CandidateEditSnapshot CandidateSessionState::makeEditSnapshot() const {
    CandidateEditSnapshot snapshot;
    snapshot.baseSvgText = baseSvgText;
    snapshot.cutBaseSvgText = cutBaseSvgText;
    snapshot.baseColors = baseColors;
    // Copies only the CandidateEditSettings part of this state into the snapshot.
    static_cast<CandidateEditSettings&>(snapshot) = *this;
    return snapshot;
}

void CandidateSessionState::restore(const CandidateEditSnapshot& snapshot) {
    // A snapshot without base text or base colours leaves the current ones, but cutBaseSvgText is
    // always copied, so an empty one clears it.
    if (snapshot.baseSvgText)
        baseSvgText = *snapshot.baseSvgText;
    cutBaseSvgText = snapshot.cutBaseSvgText;
    if (snapshot.baseColors)
        baseColors = *snapshot.baseColors;
    static_cast<CandidateEditSettings&>(*this) = snapshot;
}

bool SessionItem::hasAnyManualEdits() const {
    for (const auto& [name, state] : candidateStates)
        if (state.hasManualEdits())
            return true;
    return false;
}

const CandidateSessionState* SessionItem::activeCandidateState() const {
    // Gives null when there is no result, when the index falls outside the candidate list, or when
    // no state is stored under that candidate's name.
    if (!result || selectedCandidateIndex < 0 ||
        selectedCandidateIndex >= static_cast<std::int64_t>(result->candidates.size()))
        return nullptr;
    const auto found = candidateStates.find(result->candidates[selectedCandidateIndex].name);
    return found != candidateStates.end() ? &found->second : nullptr;
}

void SessionItem::applyResult(const CompleteResultDTO& finished, TraceMode producedBy, bool belowQualityGate) {
    mode = producedBy;
    origWidth = finished.origWidth;
    origHeight = finished.origHeight;
    needsQAReview = belowQualityGate;
    errorMessage.reset();
    // Old states are dropped first, so edits to a previous result never carry over.
    candidateStates.clear();
    // Stays 0 if no name equals winnerName. With duplicate names, the last matching index wins and
    // the later candidate's state replaces the earlier one.
    selectedCandidateIndex = 0;
    for (std::size_t i = 0; i < finished.candidates.size(); ++i) {
        const auto& candidate = finished.candidates[i];
        candidateStates[candidate.name] = CandidateSessionState::freshFor(candidate);
        if (candidate.name == finished.winnerName)
            selectedCandidateIndex = static_cast<std::int64_t>(i);
    }
    result = finished;
}

}  // namespace qv::app
