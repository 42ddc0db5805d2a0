// Whole new documents installed as a candidate's base with one undo step, the guard that keeps
// work of an older base and a second whole-document operation out, switching candidates and
// sessions, and the fabrication preflight.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// Each test starts from one traced session with two candidates: greedy, which carries the traced
// SVG and is selected, and balanced.
class BakedOutcomes : public ViewModelTest {
  protected:
    using Probe = StudioViewModelProbe;

    void SetUp() override {
        tracedSession(resultOf({candidate("greedy", 0.99, "<svg id='traced'/>"), candidate("balanced", 0.9)},
                               "greedy"));
    }
    // Dereferences without a check, so an active candidate must exist. Tests do not call it after
    // deleting the session.
    const CandidateSessionState& state() const { return *vm->activeCandidateState(); }
    // An engine answer for a baked document, one of its layers hidden.
    static ApplyEditsResponse bakedRender(const std::string& svg) {
        // The third layer field is visibility: region-retrace-1 is false here, and the first test
        // expects it in hiddenLayers after the bake.
        ApplyEditsResponse response = rendered(svg);
        response.inspection.layers = {{"shown", 3, true, std::nullopt},
                                      {"region-retrace-1", 2, false, std::nullopt}};
        response.inspection.colors = {{"#ff0000", 3}};
        return response;
    }
    // A held ticket blocks a second whole-document operation on the same candidate until
    // endWholeDocument returns it. A test failure is recorded when no ticket is granted.
    Probe::Ticket ticket() {
        std::optional<Probe::Ticket> taken = Probe::beginWholeDocument(*vm);
        EXPECT_TRUE(taken.has_value());
        return *taken;
    }
};

TEST_F(BakedOutcomes, ABakeBecomesTheBaseWithItsEditsClearedAndOneUndoStep) {
    vm->setColorOverride("#000000", "#00ff00");
    vm->applyBrandPalette(BrandPalettes::builtInPalettes()[0]);
    vm->setStripBackground(true);
    // Counted after the three edits, so the check below shows the bake adds exactly one step.
    const std::size_t steps = state().undoStack.size();
    ASSERT_TRUE(Probe::bake(*vm, ticket(), "<svg id='spliced'/>", bakedRender("<svg id='spliced-render'/>")));
    // The bake fills cutBaseSvgText but keeps baseSvgText at the traced SVG, so reset and undo
    // still have the original. The engine's render becomes editedSvgText.
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='spliced'/>");
    EXPECT_EQ(state().baseSvgText, "<svg id='traced'/>");
    EXPECT_EQ(state().editedSvgText, "<svg id='spliced-render'/>");
    EXPECT_EQ(state().hiddenLayers, std::set<std::string>{"region-retrace-1"});
    EXPECT_TRUE(state().colorOverrides.empty());
    EXPECT_EQ(state().selectedPaletteID, std::nullopt);
    EXPECT_EQ(state().targetPalette, std::nullopt);
    EXPECT_EQ(state().stripBackground, std::nullopt);
    EXPECT_EQ(state().baseColors, (std::vector<ColorEntry>{{"#ff0000", 3}}));
    EXPECT_EQ(state().undoStack.size(), steps + 1);

    // Later edits apply on top of the baked base, once; undo goes back step by step.
    fakes->engine->edits.calls.clear();
    vm->setColorOverride("#ff0000", "#0000ff");
    // Advancing the fixture's clock lets the edit's render go out. One call, carrying the baked
    // text, shows the edit applies once and on the baked base.
    advance(100);
    ASSERT_EQ(fakes->engine->edits.calls.size(), 1u);
    EXPECT_EQ(fakes->engine->edits.calls[0].svgText, "<svg id='spliced'/>");
    // The first undo drops the new override. The second undoes the bake itself, restoring the
    // pre-bake override and re-rendering from the traced SVG.
    vm->undoActiveEdits();
    EXPECT_TRUE(state().colorOverrides.empty());
    vm->undoActiveEdits();
    EXPECT_EQ(state().cutBaseSvgText, std::nullopt);
    EXPECT_EQ(state().colorOverrides.at("#000000"), "#00ff00");
    EXPECT_EQ(fakes->engine->edits.calls.back().svgText, "<svg id='traced'/>");
}

TEST_F(BakedOutcomes, PresetValuesComeWithAPresetBakeAndGoWithItsUndo) {
    // The preset's warnings are the bake's last argument, and no audit is given.
    const Probe::Ticket preset = ticket();
    ASSERT_TRUE(Probe::bake(*vm, preset, "<svg id='preset'/>", bakedRender("<svg/>"), std::nullopt,
                            std::vector<std::string>{"Underbase added"}));
    // Released so the retype below can take its own ticket.
    Probe::endWholeDocument(*vm, preset);
    EXPECT_EQ(state().presetWarnings, std::vector<std::string>{"Underbase added"});
    ASSERT_TRUE(Probe::bake(*vm, ticket(), "<svg id='retyped'/>", bakedRender("<svg/>")));
    EXPECT_EQ(state().presetWarnings, std::vector<std::string>{"Underbase added"}) << "a retype leaves them";
    // The first undo removes the retype and the warnings stay. The second removes the preset bake
    // together with its warnings.
    vm->undoActiveEdits();
    vm->undoActiveEdits();
    EXPECT_TRUE(state().presetWarnings.empty());
}

TEST_F(BakedOutcomes, AGivenAuditIsStoredAsItIsAndOtherwiseOneIsAskedFor) {
    FabricationAuditDTO audit;
    audit.totalPaths = 42;
    // Counted beforehand, so only preflights caused by the bakes are compared.
    const std::size_t preflights = fakes->engine->preflights.calls.size();
    const Probe::Ticket cut = ticket();
    ASSERT_TRUE(Probe::bake(*vm, cut, "<svg id='cut'/>", bakedRender("<svg id='cut'/>"), audit));
    EXPECT_EQ(state().fabricationAudit, audit);
    EXPECT_EQ(fakes->engine->preflights.calls.size(), preflights);
    Probe::endWholeDocument(*vm, cut);
    ASSERT_TRUE(Probe::bake(*vm, ticket(), "<svg id='next'/>", bakedRender("<svg id='next-render'/>")));
    ASSERT_EQ(fakes->engine->preflights.calls.size(), preflights + 1);
    // The preflight is asked about the rendered document, not the baked base text.
    EXPECT_EQ(fakes->engine->preflights.calls.back().svgText, "<svg id='next-render'/>");
}

TEST_F(BakedOutcomes, ARenderStartedBeforeABakeDoesNotLandOnTheNewBase) {
    const Probe::Ticket taken = ticket();
    // This edit's render is still pending when the bake lands, and its late reply below belongs to
    // the old base.
    vm->toggleLayerVisibility("shown");  // made while the whole-document operation runs
    ASSERT_EQ(fakes->engine->edits.pendingCount(), 1u);
    ASSERT_TRUE(Probe::bake(*vm, taken, "<svg id='baked'/>", bakedRender("<svg id='baked-render'/>")));
    fakes->engine->edits.resolvePending(rendered("<svg id='old-base-render'/>"));
    settle();
    EXPECT_EQ(state().editedSvgText, "<svg id='baked-render'/>");
    EXPECT_EQ(vm->displayedSVGText(), "<svg id='baked-render'/>");
}

TEST_F(BakedOutcomes, OneWholeDocumentOperationAtATimeOnACandidate) {
    const Probe::Ticket first = ticket();
    // A second request on the same candidate is refused while first is held.
    EXPECT_FALSE(Probe::beginWholeDocument(*vm).has_value());
    vm->selectCandidate(1);
    const std::optional<Probe::Ticket> other = Probe::beginWholeDocument(*vm);
    EXPECT_TRUE(other.has_value()) << "another candidate has its own";
    vm->selectCandidate(0);
    // Released after returning to candidate 0. The ticket granted on candidate 1 stays held.
    Probe::endWholeDocument(*vm, first);
    EXPECT_TRUE(Probe::beginWholeDocument(*vm).has_value());
}

TEST_F(BakedOutcomes, ABakeFromABaseThatWasReplacedOrASessionThatIsGoneInstallsNothing) {
    // In each case the base is replaced after the ticket is taken. The stale bake must return
    // false and leave the state equal to the copy taken just before it.
    const struct {
        const char* name;
        std::function<void()> meanwhile;
    } cases[] = {
        {"reset all", [this] { vm->resetAllEdits(); }},
        {"an undo",
         [this] {
             vm->toggleLayerVisibility("shown");
             vm->undoActiveEdits();
         }},
        {"a new result",
         [this] {
             vm->retraceCurrentSession();
             settle();
             finishTrace(resultOf({candidate("greedy", 0.99, "<svg id='again'/>")}, "greedy"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Probe::Ticket taken = ticket();
        c.meanwhile();
        const CandidateSessionState before = state();
        EXPECT_FALSE(Probe::bake(*vm, taken, "<svg id='stale'/>", bakedRender("<svg id='stale'/>")));
        EXPECT_EQ(state(), before);
        // Releasing the guard lets the next case take a fresh ticket.
        Probe::endWholeDocument(*vm, taken);
    }
    const Probe::Ticket taken = ticket();
    const QUuid id = vm->sessions().front().id;
    // Deleting the session without undo leaves the ticket with no session to install into.
    vm->deleteSession(id, false);
    EXPECT_FALSE(Probe::bake(*vm, taken, "<svg/>", bakedRender("<svg/>")));
}

TEST_F(BakedOutcomes, ResetAllAfterBakesReturnsToTheTracedSVGAsOneStep) {
    ASSERT_TRUE(Probe::bake(*vm, ticket(), "<svg id='one'/>", bakedRender("<svg/>")));
    // Counted after the bake, so reset adds one step and undoing it brings the baked base back.
    const std::size_t steps = state().undoStack.size();
    vm->resetAllEdits();
    EXPECT_EQ(state().cutBaseSvgText, std::nullopt);
    EXPECT_EQ(state().undoStack.size(), steps + 1);
    EXPECT_EQ(fakes->engine->edits.calls.back().svgText, "<svg id='traced'/>");
    vm->undoActiveEdits();
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='one'/>");
}

TEST_F(BakedOutcomes, SelectingACandidateInsideTheListShowsItsOwnState) {
    vm->setHoveredLayerID("shown");
    // Index 2 leaves greedy selected and keeps the hover. The real switch to balanced below clears
    // the hover, and hidden layers stay with each candidate.
    vm->selectCandidate(2);
    EXPECT_EQ(vm->selectedCandidate()->name, "greedy");
    EXPECT_EQ(vm->hoveredLayerID(), "shown");
    vm->toggleLayerVisibility("shown");
    vm->selectCandidate(1);
    EXPECT_EQ(vm->selectedCandidate()->name, "balanced");
    EXPECT_EQ(vm->hoveredLayerID(), std::nullopt);
    EXPECT_TRUE(state().hiddenLayers.empty());
    vm->selectCandidate(0);
    EXPECT_TRUE(state().hiddenLayers.contains("shown"));
}

TEST_F(BakedOutcomes, SelectingAnotherSessionResetsTheCanvasButLetsTheTraceAndRenderGoOn) {
    const QUuid first = vm->sessions().front().id;
    vm->toggleLayerVisibility("shown");
    // The second session is traced with facetor; its conversion and the first session's render are
    // still pending when the selection moves back.
    vm->enqueueFiles({image("second.png")}, std::nullopt, TraceMode::facetor);
    settle();
    vm->zoomIn();
    vm->setHoveredLayerID("shown");
    // Switching back resets zoom to fit, clears the hover and sets the mode to the first session's
    // automatic. No stop is requested on either pending engine call.
    vm->setSelectedSessionID(first);
    EXPECT_TRUE(vm->fitToWindow());
    EXPECT_EQ(vm->hoveredLayerID(), std::nullopt);
    EXPECT_EQ(vm->selectedMode(), TraceMode::automatic);
    EXPECT_TRUE(vm->isRunning());
    EXPECT_FALSE(fakes->engine->conversions.pendingCall().stop.stop_requested());
    ASSERT_EQ(fakes->engine->edits.pendingCount(), 1u);
    EXPECT_FALSE(fakes->engine->edits.pendingCall().stop.stop_requested());
}

TEST_F(BakedOutcomes, ThePreflightStoresTheLatestAuditOnTheCandidateItWasAskedFor) {
    FabricationAuditDTO older;
    older.totalPaths = 1;
    FabricationAuditDTO newer;
    newer.totalPaths = 2;
    // Preflights left pending from setup are failed first, so the two requested below are the only
    // ones, at indices 0 and 1.
    while (fakes->engine->preflights.pendingCount() > 0)
        fakes->engine->preflights.failPending(OperationCancelled());
    vm->refreshFabricationPreflight();
    vm->refreshFabricationPreflight();
    ASSERT_EQ(fakes->engine->preflights.pendingCount(), 2u);
    // The second request cancels the first.
    EXPECT_TRUE(fakes->engine->preflights.pendingCall(0).stop.stop_requested());
    // The replies arrive in reverse order, and the older one answers the cancelled request, so it
    // must not overwrite newer.
    fakes->engine->preflights.resolvePending(newer, 1);
    fakes->engine->preflights.resolvePending(older, 0);
    EXPECT_EQ(state().fabricationAudit, newer);

    vm->refreshFabricationPreflight();
    fakes->engine->preflights.failPending(std::runtime_error("Unknown fabrication audit error"));
    EXPECT_EQ(state().fabricationAudit, newer) << "a failed audit keeps the last one, silently";
    EXPECT_FALSE(vm->errorBanner().has_value());
}

TEST_F(BakedOutcomes, WithoutADisplayedSVGNoPreflightRuns) {
    // With the only session gone nothing is displayed, so the refresh asks the engine for nothing.
    vm->deleteSession(vm->sessions().front().id, false);
    const std::size_t asked = fakes->engine->preflights.calls.size();
    vm->refreshFabricationPreflight();
    EXPECT_EQ(fakes->engine->preflights.calls.size(), asked);
}

}  // namespace
}  // namespace qv::app::testing
