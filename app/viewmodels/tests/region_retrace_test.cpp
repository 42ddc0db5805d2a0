// The canvas's region tool: choosing a rectangle, re-tracing it into the candidate with one undo
// step, failures, cancelling, and a cancelled re-trace's late answer meeting the next one.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

const std::string kRegionArt = inkedSquare("#334455");

// svgText becomes the candidate's cut base, groupID is named in the toast, and `applied` is the
// edited render that follows.
RegionRetraceOutcome splicedOutcome(const std::string& id, double seconds) {
    RegionRetraceOutcome outcome;
    outcome.result.svgText = "<svg id='" + id + "'/>";
    outcome.result.groupID = "region-retrace-1";
    outcome.result.elapsedSeconds = seconds;
    outcome.applied = rendered("<svg id='" + id + "-render'/>");
    return outcome;
}

class RegionRetrace : public ViewModelTest {
  protected:
    void SetUp() override {
        // Every test starts with one traced session holding a single greedy candidate.
        sessionID = tracedSession(resultOf({candidate("greedy", 0.99, kRegionArt)}, "greedy"));
    }
    // The fake engine's region re-traces, with the calls made and those still pending.
    ScriptedOperation<RegionRetraceCall, RegionRetraceOutcome>& retraces() { return fakes->engine->regionRetraces; }
    const CandidateSessionState& state() const { return *vm->activeCandidateState(); }
    // Empty when no toast is shown, so tests can compare with a plain string.
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }
    void choose(const NormalizedRect& rect = {0.125, 0.25, 0.375, 0.5}) {
        vm->setRegionSelectMode(true);
        vm->selectRegionForRetrace(rect);
    }

    QUuid sessionID;
};

// A width of 0.0005 or a height of 0.001 is rejected. In the third case, x 0.7 with width 0.6 runs
// 0.3 past the right edge and is cut to 0.3, and y −0.2 moves to 0 with height 0.5 − 0.2 = 0.3.
TEST_F(RegionRetrace, ARectangleTooSmallIsIgnoredAndOnePastTheEdgeIsClamped) {
    const struct {
        NormalizedRect rect;
        std::optional<NormalizedRect> stored;
    } cases[] = {
        {{0.1, 0.1, 0.0005, 0.5}, std::nullopt},
        {{0.1, 0, 0.5, 0.001}, std::nullopt},
        {{0.7, -0.2, 0.6, 0.5}, NormalizedRect{0.7, 0, 0.3, 0.3}},
    };
    for (const auto& c : cases) {
        // Each case starts with no rectangle, so a stored one cannot leak into the next case.
        vm->cancelPendingRegion();
        vm->selectRegionForRetrace(c.rect);
        ASSERT_EQ(vm->pendingRegionRect().has_value(), c.stored.has_value());
        if (c.stored) {
            EXPECT_NEAR(vm->pendingRegionRect()->x, c.stored->x, 1e-12);
            EXPECT_NEAR(vm->pendingRegionRect()->y, c.stored->y, 1e-12);
            EXPECT_NEAR(vm->pendingRegionRect()->width, c.stored->width, 1e-12);
            EXPECT_NEAR(vm->pendingRegionRect()->height, c.stored->height, 1e-12);
        }
        // Select mode stays on only when a rectangle is kept.
        EXPECT_EQ(vm->regionSelectMode(), c.stored.has_value());
    }
    vm->notifyRegionTooSmall();
    EXPECT_EQ(toast(), "Drag a slightly larger area (at least 8\u00d78 px) to re-trace.");
}

TEST_F(RegionRetrace, TheToolLeavesTheCodeViewAndStaysOffWhileATraceRuns) {
    vm->setCanvasMode(CanvasDisplayMode::code);
    vm->setRegionSelectMode(true);
    // Turning the tool on leaves the code view for the vector view, but the diff view survives an
    // off and on toggle.
    EXPECT_EQ(vm->canvasMode(), CanvasDisplayMode::vector);
    vm->setCanvasMode(CanvasDisplayMode::diff);
    vm->toggleRegionSelectMode();
    vm->toggleRegionSelectMode();
    EXPECT_EQ(vm->canvasMode(), CanvasDisplayMode::diff);
    EXPECT_TRUE(vm->regionSelectMode());

    vm->selectRegionForRetrace({0.1, 0.1, 0.2, 0.2});
    // While a whole-picture trace runs, the tool cannot be turned on and executing makes no engine
    // call, though the rectangle is kept.
    vm->retraceCurrentSession(TraceMode::accurate);
    vm->setRegionSelectMode(true);
    EXPECT_FALSE(vm->regionSelectMode());
    EXPECT_TRUE(vm->pendingRegionRect().has_value()) << "the rectangle stays";
    vm->executeRegionRetrace(TraceMode::accurate);
    EXPECT_TRUE(retraces().calls.empty());
}

TEST_F(RegionRetrace, ARetraceSplicesTheRegionInWithOneUndoStep) {
    // Without a rectangle, nothing is sent.
    vm->executeRegionRetrace(TraceMode::facetor);  // no rectangle
    EXPECT_TRUE(retraces().calls.empty());
    choose();
    const std::string before = state().editedSvgText;
    vm->executeRegionRetrace(TraceMode::facetor);  // left pending
    EXPECT_TRUE(vm->isRetracingRegion());
    EXPECT_FALSE(vm->regionSelectMode());
    EXPECT_TRUE(vm->pendingRegionRect().has_value());
    // This second request arrives while the first is pending and is dropped, which is why the one
    // call keeps facetor mode.
    vm->executeRegionRetrace(TraceMode::accurate);
    ASSERT_EQ(retraces().calls.size(), 1u);
    const RegionRetraceCall& call = retraces().calls[0];
    EXPECT_EQ(call.mode, TraceMode::facetor);
    EXPECT_EQ(call.bboxNorm, (NormalizedRect{0.125, 0.25, 0.375, 0.5}));
    EXPECT_EQ(call.jobID, "0123456789ab");
    EXPECT_TRUE(call.colorSnap);

    retraces().resolvePending(splicedOutcome("spliced", 0.8437));
    settle();
    // The elapsed 0.8437 s is shown rounded to two places as 0.84.
    EXPECT_EQ(toast(), "Re-traced region (region-retrace-1) in 0.84s \u2014 Ctrl+Z to undo");
    EXPECT_FALSE(vm->isRetracingRegion());
    EXPECT_FALSE(vm->regionSelectMode());
    EXPECT_FALSE(vm->pendingRegionRect().has_value());
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='spliced'/>");
    // One undo removes the spliced base. The previous SVG comes back only after the edit render
    // resolves.
    vm->undoActiveEdits();
    EXPECT_EQ(state().cutBaseSvgText, std::nullopt);
    fakes->engine->edits.resolvePending(rendered(before));
    settle();
    EXPECT_EQ(state().editedSvgText, before);
}

TEST_F(RegionRetrace, AFailureShowsTheBannerAndOffersTheRectangleAgain) {
    choose();
    retraces().queueFailure(
        std::runtime_error("Region bounding box must have positive width and height inside normalized canvas bounds."));
    vm->executeRegionRetrace(TraceMode::accurate);
    EXPECT_EQ(vm->errorBanner(),
              "Region bounding box must have positive width and height inside normalized canvas bounds.");
    EXPECT_FALSE(vm->isRetracingRegion());
    EXPECT_TRUE(vm->regionSelectMode());
    EXPECT_EQ(vm->pendingRegionRect(), (NormalizedRect{0.125, 0.25, 0.375, 0.5}));
    // A failed re-trace leaves no undo step behind.
    EXPECT_TRUE(state().undoStack.empty());
}

TEST_F(RegionRetrace, CancellingOffersTheRectangleAgainAndDropsTheLateAnswer) {
    // Cancelling with nothing running shows no toast.
    vm->cancelActiveRegionRetrace();
    EXPECT_FALSE(vm->toastNotice().has_value()) << "nothing runs";
    choose();
    vm->executeRegionRetrace(TraceMode::accurate);
    vm->cancelActiveRegionRetrace();
    EXPECT_EQ(toast(), "Region re-trace cancelled");
    EXPECT_FALSE(vm->isRetracingRegion());
    EXPECT_TRUE(vm->regionSelectMode());
    EXPECT_TRUE(vm->pendingRegionRect().has_value());
    // Cancelling requests a stop on the engine call's stop token. The call's late answer is then
    // ignored: no splice and no banner.
    EXPECT_TRUE(retraces().pendingCall().stop.stop_requested());
    retraces().resolvePending(splicedOutcome("late", 1));
    settle();
    EXPECT_EQ(state().cutBaseSvgText, std::nullopt);
    EXPECT_FALSE(vm->errorBanner().has_value());
}

// A cancelled re-trace's engine call ends while the next one runs: its clean-up cleared the
// newer run's busy flag and released its candidate.
TEST_F(RegionRetrace, ACancelledRetracesLateEndLeavesTheNextRetraceAlone) {
    choose();
    vm->executeRegionRetrace(TraceMode::accurate);
    vm->cancelActiveRegionRetrace();
    vm->executeRegionRetrace(TraceMode::facetor);
    ASSERT_EQ(retraces().pendingCount(), 2u);
    // Index 0 is the first, cancelled call. It ends while the second call is still pending.
    retraces().failPending(OperationCancelled(), 0);
    settle();
    EXPECT_TRUE(vm->isRetracingRegion());
    // The cut-ready pass is refused because the re-trace still holds the candidate.
    vm->applyCutReadyOptimization();
    EXPECT_TRUE(fakes->engine->cutReadyPasses.calls.empty()) << "the candidate is still the re-trace's";
    retraces().resolvePending(splicedOutcome("newer", 0.5));
    settle();
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='newer'/>");
    EXPECT_FALSE(vm->isRetracingRegion());
}

TEST_F(RegionRetrace, SelectingAnotherSessionStopsTheRetraceQuietly) {
    const QUuid other = tracedSession(resultOf({candidate("greedy", 0.99, kRegionArt)}, "greedy"), "other.png");
    vm->setSelectedSessionID(sessionID);
    choose();
    // Earlier calls are cleared so the pending one is the only call in the list.
    retraces().calls.clear();
    vm->executeRegionRetrace(TraceMode::accurate);
    // Switching sessions stops the re-trace. Its late failure then shows no banner and does not
    // turn select mode back on.
    vm->setSelectedSessionID(other);
    EXPECT_FALSE(vm->isRetracingRegion());
    EXPECT_FALSE(vm->regionSelectMode());
    retraces().failPending(std::runtime_error("late failure"));
    settle();
    EXPECT_FALSE(vm->errorBanner().has_value());
    EXPECT_FALSE(vm->regionSelectMode());
}

}  // namespace
}  // namespace qv::app::testing
