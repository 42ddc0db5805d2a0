// Text recovery, reverting and outlining text as baked outcomes, the one-at-a-time rule for
// operations that replace a candidate's document, the colour-snap switch with its question, subject
// isolation and its undoing, and the override of the automatic route.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// The SVG that every trace result in these tests returns. The tests hide its "ink" layer to make a
// manual edit.
const std::string kInkedArt = inkedSquare("#112233");

// Builds a retype outcome with a fixed retyped SVG, the given recovered count and warnings, and a
// separate rendered SVG. The retyped SVG, not the rendered one, is what must become the cut base.
RetypeOutcome retypeOf(std::int64_t recovered, std::vector<std::string> warnings) {
    RetypeOutcome outcome;
    outcome.retype.svgText = "<svg id='retyped'/>";
    outcome.retype.recoveredCount = recovered;
    outcome.retype.warnings = std::move(warnings);
    outcome.applied = rendered("<svg id='retyped-render'/>");
    return outcome;
}

// Every test starts from one traced session made from "Logo.png". Edit calls made during setup are
// cleared, so call counts start at zero.
class TextOperations : public ViewModelTest {
  protected:
    void SetUp() override {
        sessionID = tracedSession(resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy"), "Logo.png");
        engine().edits.calls.clear();
    }
    FakeStudioEngineBackend& engine() { return *fakes->engine; }
    // Dereferences without a check, so a selected traced session must exist.
    const CandidateSessionState& state() const { return *vm->activeCandidateState(); }
    // Returns an empty string when there is no toast, so comparisons need not test for presence
    // first.
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }
    // Answers the re-trace that was just queued.
    void finishRetrace(const CompleteResultDTO& result = resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy")) {
        // Lets the queued re-trace reach the engine before finishTrace answers it; by default the
        // answer is the same art.
        settle();
        finishTrace(result);
    }

    QUuid sessionID;
};

// When text is recovered, the retyped SVG becomes the cut base with one added undo step, and a
// success toast names the count and only the first warning. When nothing is recovered, nothing is
// installed, and an info toast shows the first warning, or a fixed message when there are no
// warnings.
TEST_F(TextOperations, ARetypeInstallsItsTextWithOneUndoStepAndNamesTheFirstWarningOnly) {
    const struct {
        std::int64_t recovered;
        std::vector<std::string> warnings;
        const char* toast;
        bool installed;
    } cases[] = {
        {3, {"Font substituted", "Low confidence"}, "Local Retype recovered 3 text node(s) \u00b7 Font substituted", true},
        {3, {}, "Local Retype recovered 3 text node(s)", true},
        {0, {"Text too small", "Blurred"}, "Text too small", false},
        {0, {}, "No recoverable text found in image.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        // Resets between cases so the previous case's installed text does not carry over; the undo
        // depth is read after the reset as the baseline.
        vm->resetAllEdits();
        const std::size_t steps = state().undoStack.size();
        engine().retypes.queueResult(retypeOf(c.recovered, c.warnings));
        vm->runLocalRetype();
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(vm->toastNotice()->style, c.installed ? ToastStyle::success : ToastStyle::info);
        EXPECT_EQ(state().cutBaseSvgText, c.installed ? std::optional<std::string>("<svg id='retyped'/>")
                                                      : std::nullopt);
        EXPECT_EQ(state().undoStack.size(), steps + (c.installed ? 1 : 0));
        EXPECT_FALSE(vm->isRunningLocalRetype());
    }
    // The last retype call must send the session's source image and the document as it stands with
    // its edits.
    const RetypeCall& call = engine().retypes.calls.back();
    EXPECT_EQ(call.jobID, "0123456789ab");
    EXPECT_EQ(call.sourceImageURL, session(sessionID)->sourceURL);
    EXPECT_EQ(call.svgText, state().baseSvgText) << "the document with its edits applied";
}

// A failed retype shows the engine's message in the banner, adds no undo step, and clears the busy
// flag.
TEST_F(TextOperations, AFailedRetypeShowsTheEngineMessageAndChangesNothing) {
    engine().retypes.queueFailure(std::runtime_error("Original image unavailable for Local Retype OCR."));
    vm->runLocalRetype();
    EXPECT_EQ(vm->errorBanner(), "Original image unavailable for Local Retype OCR.");
    EXPECT_TRUE(state().undoStack.empty());
    EXPECT_FALSE(vm->isRunningLocalRetype());
}

// Index 0 is named "#1" in the toast. The edit request carries that index and the hidden layer but
// no colour overrides. The reverted SVG becomes the cut base, and the layer stays hidden.
TEST_F(TextOperations, RevertingTextCountsFromOneAndKeepsTheHiddenLayersHidden) {
    vm->toggleLayerVisibility("ink");
    // Drops the edit call made by the toggle, so only the revert's request is counted.
    engine().edits.calls.clear();
    ApplyEditsResponse reverted = rendered("<svg id='reverted'/>");
    // The response's inspection lists the layer too; afterwards the state's hidden set must still
    // contain it.
    reverted.inspection.layers = {{"ink", 1, false, std::nullopt}};
    engine().edits.queueResult(reverted);
    vm->revertTextToPaths(0);
    ASSERT_EQ(engine().edits.calls.size(), 1u);
    EXPECT_EQ(engine().edits.calls[0].edits.revertRetypeIndices, std::set<std::int64_t>{0});
    EXPECT_EQ(engine().edits.calls[0].edits.hiddenLayers, std::set<std::string>{"ink"});
    EXPECT_TRUE(engine().edits.calls[0].edits.colorOverrides.empty());
    EXPECT_EQ(toast(), "Reverted text #1 to original paths");
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='reverted'/>");
    EXPECT_EQ(state().hiddenLayers, std::set<std::string>{"ink"});
}

// With no hidden layer, the outliner's render is taken as it is. With a hidden layer, one more
// edit call re-renders the outlined SVG with that layer hidden, and that render is shown. Both
// cases give the same toast with the text and path counts.
TEST_F(TextOperations, OutliningRendersTheHiddenLayersHiddenAgainAndOtherwiseTakesTheOutlinersRender) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        vm->resetAllEdits();
        if (hidden)
            vm->toggleLayerVisibility("ink");
        engine().edits.calls.clear();
        OutlineOutcome outlined;
        outlined.outline.outlinedTextCount = 2;
        outlined.outline.generatedPathCount = 9;
        outlined.applied = rendered("<svg id='outlined'/>");
        engine().outlines.queueResult(outlined);
        if (hidden)
            engine().edits.queueResult(rendered("<svg id='outlined-hidden'/>"));
        vm->outlineAllText();
        EXPECT_EQ(engine().edits.calls.size(), hidden ? 1u : 0u);
        if (hidden) {
            EXPECT_EQ(engine().edits.calls[0].svgText, "<svg id='outlined'/>");
        }
        EXPECT_EQ(state().editedSvgText, hidden ? "<svg id='outlined-hidden'/>" : "<svg id='outlined'/>");
        EXPECT_EQ(toast(), "Outlined 2 text node(s) into 9 paths");
        EXPECT_FALSE(vm->isOutliningText());
    }
}

// A retype requested while one is pending sends nothing. While a trace runs, retype, outline and
// revert all send nothing.
TEST_F(TextOperations, EachTextOperationWaitsForATraceAndForItself) {
    // No result is queued, so the call stays pending until it is resolved below.
    vm->runLocalRetype();  // left pending
    EXPECT_TRUE(vm->isRunningLocalRetype());
    vm->runLocalRetype();
    EXPECT_EQ(engine().retypes.calls.size(), 1u);
    engine().retypes.resolvePending(retypeOf(0, {}));
    settle();
    EXPECT_FALSE(vm->isRunningLocalRetype());

    // isRunning below shows that the re-trace runs at once instead of waiting.
    vm->retraceCurrentSession(TraceMode::accurate);
    ASSERT_TRUE(vm->isRunning());
    vm->runLocalRetype();
    vm->outlineAllText();
    vm->revertTextToPaths(0);
    EXPECT_EQ(engine().retypes.calls.size(), 1u);
    EXPECT_TRUE(engine().outlines.calls.empty());
    EXPECT_TRUE(engine().edits.calls.empty());
}

// Two operations that each replace the document, started on one candidate: the second would bake
// over the first's base, or the first's answer would be dropped as stale.
TEST_F(TextOperations, ASecondDocumentOperationOnTheSameCandidateIsRefusedUntilTheFirstEnds) {
    // While the outline is pending, a retype and a cut-ready pass on the same candidate are
    // refused with one toast and no engine call. Once the outline lands, a retype works from its
    // result, which leaves two undo steps.
    vm->outlineAllText();  // left pending
    ASSERT_EQ(engine().outlines.pendingCount(), 1u);
    vm->runLocalRetype();
    vm->applyCutReadyOptimization();
    EXPECT_TRUE(engine().retypes.calls.empty());
    EXPECT_TRUE(engine().cutReadyPasses.calls.empty());
    EXPECT_EQ(toast(), "This result is still being changed; try again when that is done.");
    EXPECT_FALSE(vm->isRunningLocalRetype());

    OutlineOutcome outlined;
    outlined.applied = rendered("<svg id='outlined'/>");
    engine().outlines.resolvePending(outlined);
    settle();
    EXPECT_EQ(state().cutBaseSvgText, "<svg id='outlined'/>");
    engine().retypes.queueResult(retypeOf(1, {}));
    vm->runLocalRetype();
    EXPECT_EQ(engine().retypes.calls.size(), 1u);
    EXPECT_NE(engine().retypes.calls[0].svgText.find("outlined"), std::string::npos) << "from the first one's result";
    EXPECT_EQ(state().undoStack.size(), 2u);
}

// An undo made while a retype runs makes the retype's answer stale: it installs no cut base, gives
// a toast, and clears the busy flag.
TEST_F(TextOperations, AnOutcomeOfADocumentThatWasUndoneMeanwhileIsNotInstalled) {
    // Creates an edit for the undo to remove.
    vm->toggleLayerVisibility("ink");
    vm->runLocalRetype();  // left pending
    vm->undoActiveEdits();
    engine().retypes.resolvePending(retypeOf(2, {}));
    settle();
    EXPECT_EQ(state().cutBaseSvgText, std::nullopt);
    EXPECT_EQ(toast(), "The drawing changed while this ran, so nothing was applied.");
    EXPECT_FALSE(vm->isRunningLocalRetype());
}

// ---- colour snapping ----

class ColourSnap : public TextOperations {
  protected:
    // Counts re-traces as the queued entries plus one if a trace is running.
    std::size_t retraces() const { return vm->pendingQueue().size() + (vm->isRunning() ? 1 : 0); }
};

// Toggling colour snap with no edits re-traces at once. With manual edits, it asks first and keeps
// the old value. In facetor mode, or when automatic mode routed to facetor, the setting changes
// without a question or a re-trace, even over edits.
TEST_F(ColourSnap, TheSwitchRetracesOnlyWhereTheModelSnapsAndAsksFirstOverManualEdits) {
    CompleteResultDTO routed = resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy");
    // The first field names the engine the route chose; the other fields are not checked here.
    routed.routeDecision = RouteDecisionDTO{"facetor", "default", "line art", 0.9, 3};
    const struct {
        const char* name;
        TraceMode mode;
        CompleteResultDTO result;
        bool edited;
        bool asks;
        bool retraces;
    } cases[] = {
        {"no edits", TraceMode::accurate, resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy"), false, false, true},
        {"manual edits", TraceMode::accurate, resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy"), true, true, false},
        {"the tracer's mode", TraceMode::facetor, resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy"), true, false,
         false},
        {"routed to the tracer", TraceMode::automatic, routed, true, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name for each case gives each case its own session.
        vm->enqueueFiles({image("case" + std::to_string(++n) + ".png")}, std::nullopt, c.mode);
        settle();
        finishTrace(c.result);
        if (c.edited)
            vm->toggleLayerVisibility("ink");
        const bool before = vm->colorSnapEnabled();
        vm->requestColorSnapToggle(!before);
        EXPECT_EQ(vm->pendingColorSnapValue().has_value(), c.asks);
        EXPECT_EQ(vm->colorSnapEnabled(), c.asks ? before : !before);
        EXPECT_EQ(retraces(), c.retraces ? 1u : 0u);
        // Clears the question left by the asking case before the next case.
        vm->cancelPendingColorSnapRetrace();
        // Answers the started re-trace so the next case finds nothing running.
        if (c.retraces) {
            settle();
            finishTrace(c.result);
        }
    }
}

// Requesting the current value asks nothing, and confirming with nothing pending changes nothing.
// Cancelling keeps the old value. Confirming applies the value and puts the edited session's
// re-trace at the front of the queue, even while another trace runs.
TEST_F(ColourSnap, TheQuestionChangesTheSettingOnlyWhenConfirmedAndThenRetracesEvenDuringATrace) {
    vm->requestColorSnapToggle(true);  // the current value
    EXPECT_FALSE(vm->pendingColorSnapValue().has_value());
    vm->confirmPendingColorSnapRetrace();  // nothing pending
    EXPECT_TRUE(vm->colorSnapEnabled());
    EXPECT_FALSE(vm->isRunning());

    vm->toggleLayerVisibility("ink");
    vm->requestColorSnapToggle(false);
    vm->cancelPendingColorSnapRetrace();
    EXPECT_TRUE(vm->colorSnapEnabled());
    EXPECT_FALSE(vm->pendingColorSnapValue().has_value());

    vm->requestColorSnapToggle(false);
    // The enqueue selects the new session, so the edited one is selected again before confirming.
    enqueue({image("other.png")});  // a trace runs now
    vm->setSelectedSessionID(sessionID);
    ASSERT_TRUE(vm->isRunning());
    vm->confirmPendingColorSnapRetrace();
    EXPECT_FALSE(vm->colorSnapEnabled());
    ASSERT_FALSE(vm->pendingQueue().empty());
    EXPECT_EQ(vm->pendingQueue().front().sessionID, sessionID);
}

// With the running session selected and no edits, the toggle only changes the setting and leaves
// the queue as it was.
TEST_F(ColourSnap, WithoutEditsDuringATraceOnlyTheSettingChanges) {
    enqueue({image("other.png")});
    ASSERT_TRUE(vm->isRunning());
    const std::size_t queued = vm->pendingQueue().size();
    vm->requestColorSnapToggle(false);
    EXPECT_FALSE(vm->colorSnapEnabled());
    EXPECT_EQ(vm->pendingQueue().size(), queued);
}

// ---- the subject ----

TEST_F(TextOperations, IsolatingReplacesTheSourceAndRetracesAndRevertingGoesBack) {
    // Kept to show that every isolation starts from this original path.
    const std::filesystem::path original = session(sessionID)->originalSourceURL;
    // Queued results are the paths of the isolated copies that the fake hands back.
    fakes->subjectIsolation->isolations.queueResult("/staging/Logo-nobg-1a2b3c4d.png");
    // The result was already queued, so the source, mark and toast can be checked straight after
    // the call.
    vm->isolateSubjectWithVision();
    ASSERT_EQ(fakes->subjectIsolation->isolations.calls.size(), 1u);
    EXPECT_EQ(fakes->subjectIsolation->isolations.calls[0].source, original);
    EXPECT_EQ(session(sessionID)->sourceURL, "/staging/Logo-nobg-1a2b3c4d.png");
    EXPECT_TRUE(session(sessionID)->bgRemovedByVision);
    EXPECT_EQ(toast(), "Background removed \u2014 re-tracing foreground");
    EXPECT_FALSE(vm->isIsolatingVision());
    ASSERT_TRUE(vm->isRunning());
    finishRetrace();

    // A second isolation starts from the original again, never from the cut-out.
    fakes->subjectIsolation->isolations.queueResult("/staging/Logo-nobg-5e6f7a8b.png");
    vm->isolateSubjectWithVision();
    EXPECT_EQ(fakes->subjectIsolation->isolations.calls[1].source, original);
    finishRetrace();

    // Reverting restores the original source, clears the mark and re-traces. A second revert with
    // nothing isolated starts nothing.
    vm->revertVisionBackground();
    EXPECT_EQ(session(sessionID)->sourceURL, original);
    EXPECT_FALSE(session(sessionID)->bgRemovedByVision);
    EXPECT_EQ(toast(), "Restored original image \u2014 re-tracing");
    EXPECT_TRUE(vm->isRunning());
    finishRetrace();
    vm->revertVisionBackground();  // never isolated now
    EXPECT_FALSE(vm->isRunning());
}

// A failed isolation gives a warning toast with the error's text, leaves no mark and starts no
// trace or isolation stage. An isolation that finishes after the selection has moved still
// installs and toasts but starts no re-trace. A session deleted while its isolation ran stays
// deleted, and the busy flag clears.
TEST_F(TextOperations, AnIsolationThatFailsOrOutlivesItsSessionOrSelectionChangesOnlyWhatIsLeft) {
    fakes->subjectIsolation->isolations.queueFailure(SubjectIsolationError::noForegroundDetected());
    vm->isolateSubjectWithVision();
    EXPECT_EQ(toast(), SubjectIsolationError::noForegroundDetected().what());
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
    EXPECT_FALSE(session(sessionID)->bgRemovedByVision);
    EXPECT_FALSE(vm->isRunning());
    EXPECT_TRUE(vm->stageLabel().find("Isolating") == std::string::npos) << "no isolation runs";

    // Another session is selected meanwhile: installed, announced, not re-traced.
    const QUuid other = tracedSession(resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy"), "other.png");
    vm->setSelectedSessionID(sessionID);
    vm->isolateSubjectWithVision();  // left pending
    vm->setSelectedSessionID(other);
    fakes->subjectIsolation->isolations.resolvePending("/staging/Logo-nobg-00000000.png");
    settle();
    EXPECT_TRUE(session(sessionID)->bgRemovedByVision);
    EXPECT_EQ(toast(), "Background removed \u2014 re-tracing foreground");
    // No re-trace starts for the session that is no longer selected.
    EXPECT_FALSE(vm->isRunning());

    // The session is deleted meanwhile: not brought back.
    vm->setSelectedSessionID(other);
    vm->isolateSubjectWithVision();
    vm->deleteSession(other, false);
    fakes->subjectIsolation->isolations.resolvePending("/staging/other-nobg-00000000.png");
    settle();
    EXPECT_EQ(session(other), nullptr);
    EXPECT_FALSE(vm->isIsolatingVision());
}

// Without a route decision, overriding does nothing. After an automatic trace routed to facetor,
// it re-traces in accurate mode; after one routed to accurate, it re-traces in facetor mode.
TEST_F(TextOperations, OverridingTheRouteTracesWithTheOtherEngine) {
    vm->overrideAutoRoute();  // a fixed-mode result: no route decision
    EXPECT_FALSE(vm->isRunning());
    const struct {
        const char* routed;
        TraceMode expected;
    } cases[] = {{"facetor", TraceMode::accurate}, {"accurate", TraceMode::facetor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routed);
        CompleteResultDTO routed = resultOf({candidate("greedy", 0.99, kInkedArt)}, "greedy");
        routed.routeDecision = RouteDecisionDTO{c.routed, "default", "features", 0.9, 3};
        // finishRetrace then settles and answers this automatic re-trace with the routed result.
        vm->retraceCurrentSession(TraceMode::automatic);
        finishRetrace(routed);
        vm->overrideAutoRoute();
        ASSERT_TRUE(vm->isRunning());
        // Lets the override's re-trace reach the engine so that its mode can be read.
        settle();
        EXPECT_EQ(engine().conversions.pendingCall().mode, c.expected);
        finishRetrace();
    }
}

}  // namespace
}  // namespace qv::app::testing
