// The cut, export and preset options of the selected candidate, preset previews and bundles, and
// cut-ready preparation.

#include "app/viewmodels/physical_width.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace {

// Preset IDs compared against the candidate's selectedPresetID; only these two get a colour limit
// in the preset spec and a colour-count adjustment on switching.
constexpr const char* kEmbroideryPreset = "embroidery_prep";
constexpr const char* kScreenprintPreset = "screenprint_dtf";
// Embroidery machines run more threads than a vinyl cut has colours.
constexpr std::int64_t kVinylColours = 4;
// Given to a candidate switching to embroidery only when its count is still exactly the vinyl 4; a
// count the user changed (say 5) is kept.
constexpr std::int64_t kEmbroideryColours = 6;
// More plates than a screen print takes: back to a usual four-colour print.
constexpr std::int64_t kMaxScreenprintColours = 8;
// A switch to screen print with a count above 8 (say 10) drops it to 4; 8 or fewer stays as it is.
constexpr std::int64_t kScreenprintColours = 4;
// A preflight that counted more nodes than this makes cut-ready simplify, even when the user
// asked for no simplification.
constexpr std::int64_t kSimplifyAboveNodes = 500;
// A stored tolerance of 0.01 or less counts as no simplification, which the automatic 0.6 replaces
// when the drawing is heavy.
constexpr double kNoSimplification = 0.01;
constexpr double kAutomaticTolerance = 0.6;

// Decides whether currentPresetSpec fills spec.maxColors; for any other preset the field keeps the
// value a default PresetSpec has.
bool presetTakesColourLimit(const std::string& presetID) {
    return presetID == kScreenprintPreset || presetID == kEmbroideryPreset;
}

}  // namespace

// ---- the stored options ----

void StudioViewModel::updateCutPreferences(bool closeOpenPaths, double simplifyTolerance,
                                           const std::optional<bool>& expandStrokes,
                                           const std::optional<bool>& weldSameColor,
                                           const std::optional<bool>& knockoutOverlaps,
                                           const std::optional<bool>& outlineTextOnCut) {
    // Tolerance and closeOpenPaths always overwrite, while each optional flag keeps its stored
    // value when absent. Without an active candidate the whole call does nothing.
    storeCandidateOptions([&](CandidateSessionState& state) {
        state.closeOpenPaths = closeOpenPaths;
        state.simplifyTolerance = simplifyTolerance;
        state.expandStrokes = expandStrokes.value_or(state.expandStrokes);
        state.weldSameColor = weldSameColor.value_or(state.weldSameColor);
        state.knockoutOverlaps = knockoutOverlaps.value_or(state.knockoutOverlaps);
        state.outlineTextOnCut = outlineTextOnCut.value_or(state.outlineTextOnCut);
    });
}

// Each absent argument keeps the stored value. The width text is stored raw, even unparsable, and
// is only parsed when currentPresetSpec builds a spec.
void StudioViewModel::updateExportOptions(const std::optional<std::string>& physicalWidthText,
                                          const std::optional<std::string>& dxfUnits,
                                          const std::optional<std::string>& dxfVersion,
                                          const std::optional<bool>& epsCMYK) {
    storeCandidateOptions([&](CandidateSessionState& state) {
        state.physicalWidthText = physicalWidthText.value_or(state.physicalWidthText);
        state.dxfUnits = dxfUnits.value_or(state.dxfUnits);
        state.dxfVersion = dxfVersion.value_or(state.dxfVersion);
        state.epsCMYK = epsCMYK.value_or(state.epsCMYK);
    });
}

// Only a real change of preset clears the last bundle's warnings and colour specs and adjusts
// units and colours. Picking the same preset again leaves them alone.
void StudioViewModel::updatePresetOptions(const std::optional<std::string>& presetID,
                                          const std::optional<std::int64_t>& maxColors,
                                          const std::optional<bool>& includeUnderbase,
                                          const std::optional<double>& chokePt,
                                          const std::optional<std::string>& variant) {
    storeCandidateOptions([&](CandidateSessionState& state) {
        if (presetID && *presetID != state.selectedPresetID) {
            state.selectedPresetID = *presetID;
            state.presetWarnings.clear();
            state.presetColorSpecs.clear();
            // Default units follow the new preset only while the width field is blank or white
            // space; once a width is typed the user's units are kept.
            if (strings::trim(state.physicalWidthText).empty())
                for (const PresetInfo& preset : s_.availablePresets)
                    if (preset.id == *presetID) {
                        state.dxfUnits = preset.defaultUnits;
                        break;
                    }
            // Worked cases: vinyl's 4 colours to embroidery gives 6; 10 colours to screen print
            // gives 4; 6 colours to screen print stays 6.
            if (*presetID == kEmbroideryPreset && state.presetMaxColors == kVinylColours)
                state.presetMaxColors = kEmbroideryColours;
            else if (*presetID == kScreenprintPreset && state.presetMaxColors > kMaxScreenprintColours)
                state.presetMaxColors = kScreenprintColours;
        }
        // Applied after the preset adjustment, so an explicit maxColors in the same call overrides
        // the 6 or 4 chosen above.
        state.presetMaxColors = maxColors.value_or(state.presetMaxColors);
        state.presetIncludeUnderbase = includeUnderbase.value_or(state.presetIncludeUnderbase);
        state.presetChokePt = chokePt.value_or(state.presetChokePt);
        state.presetVariant = variant.value_or(state.presetVariant);
    });
}

// The callback edits the active candidate's session state in place, then one sessions publish
// follows. With no active candidate the callback is never called and nothing is published.
void StudioViewModel::storeCandidateOptions(const std::function<void(CandidateSessionState&)>& store) {
    const std::optional<CandidateRef> ref = activeCandidateRef();
    if (!ref)
        return;
    store(*candidateState(*ref));
    publish(Part::sessions);
}

PresetSpec StudioViewModel::currentPresetSpec(const CandidateSessionState& state) const {
    PresetSpec spec;
    spec.presetId = state.selectedPresetID;
    // An empty or unparsable width text ("2mm", "0") gives no width here.
    spec.physicalWidth = physicalWidthFromText(state.physicalWidthText);
    // Typed DXF units are used only alongside a valid width. Without one the preset's own unit
    // choice applies, so a stale unit can't scale an unsized export.
    spec.units = spec.physicalWidth ? state.dxfUnits : presetUnitsWithoutWidth(state.selectedPresetID);
    if (presetTakesColourLimit(state.selectedPresetID))
        spec.maxColors = state.presetMaxColors;
    spec.stripBackground = state.stripBackground;
    spec.includeUnderbase = state.presetIncludeUnderbase;
    spec.chokePt = state.presetChokePt;
    // Trapping is never requested; only the choke is passed through from the candidate.
    spec.trapPt = 0;
    // Registration marks come from the view-wide setting, not from the candidate's state.
    spec.includeRegistrationMarks = s_.includeRegMarks;
    spec.variant = state.presetVariant;
    return spec;
}

// ---- preset preview and bundle ----

void StudioViewModel::applySelectedPresetPreview() {
    // A preview runs as a whole-document run flagged by isApplyingPreset; no start means one is
    // already under way or nothing can be applied. The chain is: apply the preset, apply hidden
    // layers to its preview, preflight the result, then install.
    const std::optional<WholeDocumentStart> start = startWholeDocumentRun(&StudioViewState::isApplyingPreset);
    if (!start)
        return;
    const WholeDocumentTicket ticket = start->ticket;
    // Shared by both failing steps: a cancellation ends the run silently, any other failure shows
    // its error first. Either way the ticket's run is ended so the flag clears.
    const auto fail = [this, ticket](const auto& outcome) {
        if (!outcome.cancelled)
            setErrorBanner(outcome.error);
        endWholeDocumentRun(ticket, &StudioViewState::isApplyingPreset);
    };
    // The spec is built once, at start, from the ticket's candidate; option changes made while the
    // engine works do not reach this run.
    const PresetSpec spec = currentPresetSpec(*candidateState(ticket.candidate));
    whenSettled(in_->services.engine->applyPreset(start->svgText, spec), this,
                [this, ticket, fail](Outcome<PresetApplyResult> preset) {
                    if (!preset.ok()) {
                        fail(preset);
                        return;
                    }
                    // Copied out so the later callbacks can capture it by value after this outcome
                    // is gone.
                    const PresetBundle bundle = preset.value->bundle;
                    whenSettled(hiddenLayerPass(ticket, bundle.previewSvg), this,
                                [this, ticket, fail, bundle](Outcome<ApplyEditsResponse> pass) {
                                    if (!pass.ok()) {
                                        fail(pass);
                                        return;
                                    }
                                    const ApplyEditsResponse applied = *pass.value;
                                    // Without an audit of its own the bake asks for one.
                                    whenSettled(in_->services.engine->preflightSVG(applied.svgText), this,
                                                [this, ticket, bundle, applied](Outcome<FabricationAuditDTO> audit) {
                                                    // Reached whether or not the preflight succeeded;
                                                    // audit.value is handed over as it stands, with the
                                                    // bundle's warnings and colour specs.
                                                    installWholeDocument(ticket, bundle.previewSvg, applied,
                                                                         audit.value, bundle.warnings,
                                                                         bundle.colorSpecs,
                                                                         "Applied " + bundle.presetName + " preview");
                                                    endWholeDocumentRun(ticket, &StudioViewState::isApplyingPreset);
                                                });
                                });
                });
}

// One export at a time, guarded by isExportingFile. Unlike the preview this writes nothing back
// into the document, only warnings, colour specs and a saved zip.
void StudioViewModel::exportSelectedPresetBundle() {
    if (s_.isExportingFile)
        return;
    const std::optional<CandidateRef> ref = activeCandidateRef();
    if (!ref)
        return;
    const std::string title = sessionWithID(ref->sessionID)->title;
    const PresetSpec spec = currentPresetSpec(*candidateState(*ref));
    // No exportable SVG returns before the busy flag is set, so nothing needs undoing.
    const std::optional<std::string> svg = exportableSVG();
    if (!svg)
        return;
    s_.isExportingFile = true;
    publish(Part::busy);
    whenSettled(in_->services.engine->applyPreset(*svg, spec), this,
                [this, ref = *ref, title, spec](Outcome<PresetApplyResult> preset) {
                    if (!preset.ok()) {
                        if (!preset.cancelled)
                            setErrorBanner(preset.error);
                    } else {
                        // Warnings and colour specs are stored only if the candidate still exists;
                        // the zip is offered for saving either way.
                        if (CandidateSessionState* state = candidateState(ref)) {
                            state->presetWarnings = preset.value->bundle.warnings;
                            state->presetColorSpecs = preset.value->bundle.colorSpecs;
                            publish(Part::sessions);
                        }
                        // The suggested name joins session title and preset ID, e.g. title "Logo"
                        // with preset "screenprint_dtf" gives "Logo-screenprint_dtf.zip".
                        handleSavePanelResult(in_->services.desktop->saveDataPanel(
                            preset.value->zipData, title + "-" + spec.presetId + ".zip", {{"ZIP archive", "zip"}}));
                    }
                    // Cleared on every path, including cancellation and failure, so a later export
                    // is never blocked.
                    s_.isExportingFile = false;
                    publish(Part::busy);
                });
}

// ---- cut-ready ----

void StudioViewModel::applyCutReadyOptimization() {
    const std::optional<WholeDocumentStart> start = startWholeDocumentRun(&StudioViewState::isApplyingCutReady);
    if (!start)
        return;
    const WholeDocumentTicket ticket = start->ticket;
    // These references are read only before the engine call; the callbacks capture copies (ticket,
    // layersHidden, result) instead.
    const SessionItem& session = *sessionWithID(ticket.candidate.sessionID);
    const CandidateSessionState& state = *candidateState(ticket.candidate);
    const std::optional<FabricationAuditDTO>& preflight = state.fabricationAudit;
    // A heavy drawing is simplified a little even when no tolerance is set; the stored setting stays.
    double tolerance = state.simplifyTolerance;
    // Worked cases: tolerance 0 with 800 counted nodes becomes 0.6; tolerance 0 with 300 nodes, or
    // without a preflight, stays 0; tolerance 0.5 is used as set.
    if (tolerance <= kNoSimplification && preflight && preflight->totalNodes > kSimplifyAboveNodes)
        tolerance = kAutomaticTolerance;
    // A stored choice wins. Otherwise strip when the preflight found a background rectangle, else
    // when the traced result has alpha; with no result it is false.
    const bool stripBackground = state.stripBackground.value_or(
        preflight && preflight->hasBackgroundRect ? true : session.result && session.result->hasAlpha);
    // Taken now, so a layer shown or hidden meanwhile does not change which audit is installed.
    const bool layersHidden = !state.hiddenLayers.empty();
    const auto fail = [this, ticket](const auto& outcome) {
        if (!outcome.cancelled)
            setErrorBanner(outcome.error);
        endWholeDocumentRun(ticket, &StudioViewState::isApplyingCutReady);
    };
    auto prepared = in_->services.engine->applyCutReady(start->svgText, state.closeOpenPaths, tolerance,
                                                        stripBackground, state.expandStrokes, state.weldSameColor,
                                                        state.knockoutOverlaps, state.outlineTextOnCut);
    // On failure or cancellation the chain ends via fail; otherwise hidden layers are applied to
    // the prepared SVG before installing.
    whenSettled(std::move(prepared), this, [this, ticket, fail, layersHidden](Outcome<CutReadyResponseDTO> cut) {
        if (!cut.ok()) {
            fail(cut);
            return;
        }
        const CutReadyResponseDTO result = *cut.value;
        whenSettled(hiddenLayerPass(ticket, result.svgText), this,
                    [this, ticket, fail, layersHidden, result](Outcome<ApplyEditsResponse> pass) {
                        if (!pass.ok()) {
                            fail(pass);
                            return;
                        }
                        const ApplyEditsResponse applied = *pass.value;
                        // Shared by both audit paths. The message counts the engine's closed paths
                        // and removed nodes, e.g. "Cut ready: 3 paths closed, 120 nodes
                        // simplified".
                        const auto install = [this, ticket, result, applied](const FabricationAuditDTO& audit) {
                            installWholeDocument(ticket, result.svgText, applied, audit, std::nullopt, std::nullopt,
                                                 "Cut ready: " + std::to_string(result.pathsClosed) +
                                                     " paths closed, " + std::to_string(result.nodesRemoved) +
                                                     " nodes simplified");
                            endWholeDocumentRun(ticket, &StudioViewState::isApplyingCutReady);
                        };
                        // The prepared document's own audit, unless hidden layers change what is cut.
                        if (!layersHidden) {
                            // result.after audits the prepared document as the engine produced it,
                            // which matches what is cut when no layer is hidden.
                            install(result.after);
                            return;
                        }
                        whenSettled(in_->services.engine->preflightSVG(applied.svgText), this,
                                    [install, after = result.after](Outcome<FabricationAuditDTO> audit) {
                                        // A failed re-audit falls back to the engine's own audit
                                        // rather than abandoning the install.
                                        install(audit.ok() ? *audit.value : after);
                                    });
                    });
    });
}

}  // namespace qv::app
