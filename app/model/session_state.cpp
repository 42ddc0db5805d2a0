#include "app/model/session_state.h"

namespace qv::app {
namespace {

// Below this a simplification tolerance removes nothing a user would see; it is not an edit.
constexpr double kSimplifyToleranceEditAbove = 0.01;

// The settings that the snapshot and the state share, copied one way or the other.
template <class From, class To>
void copySharedEditFields(const From& from, To& to) {
    to.selectedPaletteID = from.selectedPaletteID;
    to.hiddenLayers = from.hiddenLayers;
    to.colorOverrides = from.colorOverrides;
    to.textOverrides = from.textOverrides;
    to.fontOverrides = from.fontOverrides;
    to.fontWeightOverrides = from.fontWeightOverrides;
    to.stripBackground = from.stripBackground;
    to.targetPalette = from.targetPalette;
    to.maxColors = from.maxColors;
    to.monochromeCurrentColor = from.monochromeCurrentColor;
    to.useCSSVars = from.useCSSVars;
    to.simplifyTolerance = from.simplifyTolerance;
    to.closeOpenPaths = from.closeOpenPaths;
    to.expandStrokes = from.expandStrokes;
    to.weldSameColor = from.weldSameColor;
    to.knockoutOverlaps = from.knockoutOverlaps;
    to.outlineTextOnCut = from.outlineTextOnCut;
    to.physicalWidthText = from.physicalWidthText;
    to.dxfUnits = from.dxfUnits;
    to.dxfVersion = from.dxfVersion;
    to.epsCMYK = from.epsCMYK;
    to.selectedPresetID = from.selectedPresetID;
    to.presetMaxColors = from.presetMaxColors;
    to.presetIncludeUnderbase = from.presetIncludeUnderbase;
    to.presetChokePt = from.presetChokePt;
    to.presetVariant = from.presetVariant;
    to.presetWarnings = from.presetWarnings;
    to.presetColorSpecs = from.presetColorSpecs;
}

}  // namespace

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
    copySharedEditFields(*this, snapshot);
    return snapshot;
}

void CandidateSessionState::restore(const CandidateEditSnapshot& snapshot) {
    if (snapshot.baseSvgText)
        baseSvgText = *snapshot.baseSvgText;
    cutBaseSvgText = snapshot.cutBaseSvgText;
    if (snapshot.baseColors)
        baseColors = *snapshot.baseColors;
    copySharedEditFields(snapshot, *this);
}

bool SessionItem::hasAnyManualEdits() const {
    for (const auto& [name, state] : candidateStates)
        if (state.hasManualEdits())
            return true;
    return false;
}

const CandidateSessionState* SessionItem::activeCandidateState() const {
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
    candidateStates.clear();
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
