// What the stage decides from the view model: the stage per session state, the banners and their
// values, the canvas's inputs and the stage's measured width.
#include <gtest/gtest.h>

#include "app/views/stage/stage_decisions.h"
#include "app/views/stage/tests/stage_test_support.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// Precedence as the cases show: a result gives completed even while running, running beats an
// error, an error beats being queued, and with none of these the stage is stopped.
TEST(StageDecisions, EachSessionStateHasItsStage) {
    struct Case {
        const char* state;
        bool hasResult;
        bool hasError;
        bool running;
        bool queued;
        StageKind kind;
    };
    const Case cases[] = {
        {"finished", true, false, false, false, StageKind::completed},
        {"finished and re-traced by another", true, false, true, false, StageKind::completed},
        {"being traced", false, false, true, false, StageKind::running},
        {"being traced after an earlier failure", false, true, true, false, StageKind::running},
        {"failed", false, true, false, false, StageKind::failed},
        {"failed and queued again", false, true, false, true, StageKind::failed},
        {"queued", false, false, false, true, StageKind::queued},
        {"stopped: no result, no error, not traced, not queued", false, false, false, false, StageKind::stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        RecordingStudioViewModel vm;
        SessionItem session = c.hasResult ? testing::finishedSession("art", testing::resultOf(
                                                                                 {testing::candidateNamed("facetor", 0.9)},
                                                                                 "facetor"))
                                          : testing::sessionTitled("art");
        if (c.hasError)
            session.errorMessage = "out of memory";
        const QUuid id = session.id;
        testing::showSessions(vm, {session});
        vm.script([&](StudioViewState& s) {
            s.isRunning = c.running;
            // The running case makes this session the active one, so running applies to it.
            s.activeSessionID = c.running ? std::optional(id) : std::nullopt;
            if (c.queued)
                s.pendingQueue = {QueuedTrace{id, "/tmp/art.png", TraceMode::automatic}};
        });
        EXPECT_EQ(stageKindFor(vm), c.kind);
    }
    // A view model with no sessions gives the onboarding stage.
    RecordingStudioViewModel empty;
    EXPECT_EQ(stageKindFor(empty), StageKind::onboarding);
}

// Another session's active trace does not make the selected one running, so its error shows the
// failed stage.
TEST(StageDecisions, ASessionSelectedWhileAnotherRunsFollowsItsOwnState) {
    RecordingStudioViewModel vm;
    SessionItem other = testing::sessionTitled("other");
    SessionItem selected = testing::sessionTitled("selected");
    selected.errorMessage = "out of memory";
    testing::showSessions(vm, {selected, other});
    vm.script([&](StudioViewState& s) {
        s.isRunning = true;
        s.activeSessionID = other.id;
    });
    EXPECT_EQ(stageKindFor(vm), StageKind::failed);
}

// The banner shows for a session that needs review, has not been dismissed and is not being
// traced. Any running trace hides it.
TEST(StageDecisions, QABannerShowsForAReviewNobodyDismissedWhileNothingRuns) {
    RecordingStudioViewModel vm;
    SessionItem session = testing::finishedSession(
        "art", testing::resultOf({testing::candidateNamed("greedy", 0.913), testing::candidateNamed("balanced", 0.7)},
                                 "greedy"));
    session.needsQAReview = true;
    // With candidate states cleared, the match comes from the result's winning candidate, greedy
    // at 0.913.
    session.candidateStates.clear();
    testing::showSessions(vm, {session});
    ASSERT_EQ(qaBannerSession(vm), vm.selectedSession());
    EXPECT_DOUBLE_EQ(qaBannerMatch(vm, session), 0.913);
    // The default QA minimum shows as 95 percent.
    EXPECT_EQ(qaThresholdPercent(vm.qaMinSSIM()), 95);

    vm.script([](StudioViewState& s) { s.isRunning = true; });  // any trace, of any session
    EXPECT_EQ(qaBannerSession(vm), nullptr);
    vm.script([&](StudioViewState& s) {
        s.isRunning = false;
        s.dismissedQABannerSessionIDs = {session.id};
    });
    EXPECT_EQ(qaBannerSession(vm), nullptr);
}

// The match is read from the candidate state when one exists, then from the result's winner, and
// falls to 0 when no candidate carries the winner's name.
TEST(StageDecisions, QAMatchPrefersTheShownCandidateAndNeverInventsAPerfectOne) {
    RecordingStudioViewModel vm;
    // A winner named that no candidate carries: the match is 0, not 100 %.
    SessionItem lost = testing::finishedSession("lost", testing::resultOf({testing::candidateNamed("balanced", 0.97)}, "greedy"));
    lost.candidateStates.clear();
    testing::showSessions(vm, {lost});
    EXPECT_DOUBLE_EQ(qaBannerMatch(vm, lost), 0.0);

    SessionItem edited = testing::finishedSession("edited", testing::resultOf({testing::candidateNamed("greedy", 0.97)}, "greedy"));
    // The candidate state's 0.81 overrides the result's 0.97.
    edited.candidateStates.begin()->second.metrics.ssim = 0.81;
    testing::showSessions(vm, {edited});
    EXPECT_DOUBLE_EQ(qaBannerMatch(vm, edited), 0.81);
}

// 0.905 is 90.5 percent, which rounds to 91.
TEST(StageDecisions, QAThresholdRoundsHalvesAwayFromZero) {
    EXPECT_EQ(qaThresholdPercent(0.95), 95);
    EXPECT_EQ(qaThresholdPercent(0.905), 91);
    EXPECT_EQ(qaThresholdPercent(0.5), 50);
}

// The banner shows for a session in the fallback list only while the listed checkpoint is not
// downloaded.
TEST(StageDecisions, MissingModelBannerLeavesOnceTheCheckpointIsThere) {
    RecordingStudioViewModel vm;
    SessionItem session = testing::finishedSession("art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"));
    testing::showSessions(vm, {session});
    ModelsStatusDTO status;
    status.models = {ModelInfoDTO{"q8", "Q8", "", "", 3.56, 8, false, std::nullopt, true}};
    vm.script([&](StudioViewState& s) {
        s.missingModelFallbackSessionIDs = {session.id};
        s.modelsStatus = status;
    });
    EXPECT_EQ(missingModelBannerSession(vm), vm.selectedSession());
    status.models[0].downloaded = true;
    vm.script([&](StudioViewState& s) { s.modelsStatus = status; });
    EXPECT_EQ(missingModelBannerSession(vm), nullptr);
}

// An automatic backdrop is resolved to a concrete one from the dark appearance. The pictures come
// from the shown result, and the candidate state's diff wins over the result's.
TEST(StageDecisions, CanvasGetsAConcreteBackdropAndTheResultsPictures) {
    RecordingStudioViewModel vm;
    vm.services().windowing->darkAppearance = true;
    SessionItem session = testing::finishedSession("art", testing::resultOf({testing::candidateNamed("greedy", 0.9, "<svg id='a'/>")}, "greedy"));
    session.candidateStates.begin()->second.diffPngB64 = "U1RBVEU=";
    testing::showSessions(vm, {session});
    vm.script([](StudioViewState& s) {
        s.canvasBackdrop = CanvasBackdrop::automatic;
        s.canvasMode = CanvasDisplayMode::split;
        s.hoveredLayerID = "layer-2";
        s.pendingRegionRect = NormalizedRect{0.1, 0.2, 0.3, 0.4};
    });
    // The origPngB64 and origWidth values checked below come from the test support's result, not
    // from this test.
    const CanvasInputs inputs = canvasInputsFor(vm);
    EXPECT_NE(inputs.backdrop, CanvasBackdrop::automatic);
    EXPECT_EQ(inputs.backdrop, CanvasBackdrop::darkGrid);
    EXPECT_EQ(inputs.displayMode, CanvasDisplayMode::split);
    EXPECT_EQ(inputs.svgText, "<svg id='a'/>");
    EXPECT_EQ(inputs.origPngB64, "T1JJRw==");
    EXPECT_EQ(inputs.diffPngB64, "U1RBVEU=");  // the candidate state's, over the result's
    EXPECT_EQ(inputs.origWidth, 1200);
    EXPECT_EQ(inputs.highlightedLayerId, "layer-2");
    ASSERT_TRUE(inputs.pendingRegion);
    EXPECT_DOUBLE_EQ(inputs.pendingRegion->width, 0.3);

    // A live trace of a session with no size shows its partial SVG and no pictures. The zero
    // source size falls back to 1024 by 1024.
    SessionItem streaming = testing::sessionTitled("live");
    streaming.origWidth = 0;
    streaming.origHeight = 0;
    testing::showSessions(vm, {streaming});
    vm.script([&](StudioViewState& s) {
        s.isRunning = true;
        s.activeSessionID = streaming.id;
        s.livePartialSVG = "<svg>";
    });
    const CanvasInputs live = canvasInputsFor(vm);
    EXPECT_EQ(live.svgText, "<svg>");
    EXPECT_FALSE(live.origPngB64);
    EXPECT_FALSE(live.diffPngB64);
    EXPECT_EQ(live.origWidth, 1024);
    EXPECT_EQ(live.origHeight, 1024);
}

// The tracker starts at 760. It accepts a new width only when it is positive and differs by more
// than 2 points.
TEST(StageDecisions, WidthChangesOfTwoPointsOrLessAreIgnored) {
    StageWidthTracker tracker;
    EXPECT_EQ(tracker.width(), 760);
    EXPECT_TRUE(tracker.take(1000));
    // 1001.5 differs from 1000 by 1.5, so it is ignored; 1002.5 differs by 2.5 and is taken.
    EXPECT_FALSE(tracker.take(1001.5));
    EXPECT_EQ(tracker.width(), 1000);
    EXPECT_TRUE(tracker.take(1002.5));
    EXPECT_EQ(tracker.width(), 1002.5);
    // A width of zero or less is never taken and leaves the stored width as it was.
    EXPECT_FALSE(tracker.take(0));
    EXPECT_FALSE(tracker.take(-20));
    EXPECT_EQ(tracker.width(), 1002.5);
}

}  // namespace
}  // namespace qv::app
