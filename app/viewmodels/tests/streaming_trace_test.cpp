// One trace run: its stage texts, the subject isolated first when asked, the engine's progress in
// the live fields (streamed SVG at most ten times a second), and the silence of a stopped run.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// Fixture that records the stage texts a run shows and gives access to the engine call waiting for
// an answer.
class StreamingTrace : public ViewModelTest {
  protected:
    // Every stage text the run shows, in order, without repeats.
    std::vector<std::string> stages;
    // Appends the stage label on each runStateChanged emission unless it equals the last one
    // recorded, so several emissions for one stage count once. It returns the connection so that a
    // case can disconnect it.
    QMetaObject::Connection recordStages() {
        return QObject::connect(vm.get(), &StudioViewModel::runStateChanged, [this] {
            if (stages.empty() || stages.back() != vm->stageLabel())
                stages.push_back(vm->stageLabel());
        });
    }
    // The conversion call that currently awaits an answer from the fake engine.
    ConvertCall& running() { return fakes->engine->conversions.pendingCall(); }
};

// Each mode must show "Starting local CPU engine..." and then its own stage. The fast case shows
// Q8 with no models status loaded; the accurate case first loads a status reporting bf16, which
// changes its label to BF16. Every call asks for colour snapping and leaves stripBackground unset.
TEST_F(StreamingTrace, EachModeShowsItsOwnStageBeforeTheEngineCall) {
    ModelsStatusDTO bf16;
    bf16.activePrecision = "bf16";
    const struct {
        TraceMode mode;
        std::optional<ModelsStatusDTO> status;
        const char* stage;
    } cases[] = {
        {TraceMode::automatic, std::nullopt, "Analyzing image features (<20ms)..."},
        {TraceMode::fast, std::nullopt, "Preparing 2048\u00d72048 canvas (Q8 CPU)..."},
        {TraceMode::accurate, bf16, "Preparing 2048\u00d72048 canvas (BF16 CPU)..."},
        {TraceMode::facetor, std::nullopt, "Running native Ferrox Facetor..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        stages.clear();
        // The queued status reaches the view model only through refreshModelsStatus.
        if (c.status) {
            fakes->engine->statusRequests.queueResult(*c.status);
            vm->refreshModelsStatus();
        }
        const QMetaObject::Connection recording = recordStages();
        vm->enqueueFiles({image("art.png")}, std::nullopt, c.mode);
        settle();
        EXPECT_EQ(stages, (std::vector<std::string>{"Starting local CPU engine...", c.stage}));
        EXPECT_EQ(running().mode, c.mode);
        EXPECT_TRUE(running().colorSnap);
        EXPECT_EQ(running().stripBackground, std::nullopt);
        QObject::disconnect(recording);
        // The run is stopped and its call answered with a cancellation, so the next case starts
        // from an idle view model.
        vm->cancelActiveJob();
        fakes->engine->conversions.failPending(OperationCancelled());
        settle();
    }
}

// Token events fill in the token count, the rate and the partial SVG, and an event without SVG
// keeps the last SVG. Each event reports the model as loaded with "q8". The decoding stage differs
// by mode, and the partial SVG clears when the trace completes.
TEST_F(StreamingTrace, TokenEventsFillTheLiveFieldsAndMarkTheModelLoaded) {
    const struct {
        TraceMode mode;
        const char* decodingStage;
    } cases[] = {
        {TraceMode::accurate, "Decoding Best-of-3 on CPU..."},
        {TraceMode::automatic, "Streaming vector paths..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decodingStage);
        fakes->engine->updateModelLoadedCalls.clear();
        vm->enqueueFiles({image("art.png")}, std::nullopt, c.mode);
        settle();
        // The second event carries no SVG, to show that the previous one is kept.
        running().onProgress(NativePipelineTokenEvent{12, 3, 40.5, "<svg id='one'/>"});
        running().onProgress(NativePipelineTokenEvent{24, 3, 41.0, std::nullopt});
        EXPECT_EQ(vm->stageLabel(), c.decodingStage);
        EXPECT_EQ(vm->liveTokens(), 24);
        EXPECT_DOUBLE_EQ(vm->liveTPS(), 41.0);
        EXPECT_EQ(vm->livePartialSVG(), "<svg id='one'/>") << "an event without SVG keeps the last one";
        EXPECT_EQ(vm->displayedSVGText(), "<svg id='one'/>");
        // Exactly one {true, "q8"} report per token event, in both modes.
        EXPECT_EQ(fakes->engine->updateModelLoadedCalls,
                  (std::vector<std::pair<bool, std::string>>{{true, "q8"}, {true, "q8"}}));
        fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"));
        settle();
        EXPECT_EQ(vm->livePartialSVG(), std::nullopt);
    }
}

// A scoring stage event shows its text in every mode. It marks the model loaded once in fast and
// accurate runs, and never in automatic or facetor runs.
TEST_F(StreamingTrace, AScoringStageMarksTheModelLoadedInModelRunsOnly) {
    const struct {
        TraceMode mode;
        std::size_t marks;
    } cases[] = {
        {TraceMode::fast, 1}, {TraceMode::accurate, 1}, {TraceMode::automatic, 0}, {TraceMode::facetor, 0}};
    for (const auto& c : cases) {
        // rawValue labels each case by the mode's underlying value.
        SCOPED_TRACE(rawValue(c.mode));
        fakes->engine->updateModelLoadedCalls.clear();
        vm->enqueueFiles({image("art.png")}, std::nullopt, c.mode);
        settle();
        running().onProgress(NativePipelineStageEvent{"scoring", "Scoring candidates..."});
        EXPECT_EQ(vm->stageLabel(), "Scoring candidates...");
        EXPECT_EQ(fakes->engine->updateModelLoadedCalls.size(), c.marks);
        fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"));
        settle();
    }
}

// 12,000 token events arrive 5 ms apart on the test clock. Each updates liveTokens at once, but
// the SVG reaching the canvas is throttled: 60 s at ten per second allows about 600 publications,
// plus one for the final value. After a 200 ms wait, that final value must be the last event's
// SVG.
TEST_F(StreamingTrace, StreamedSVGReachesTheCanvasAtMostTenTimesASecondAndTheLastAlways) {
    vm->enqueueFiles({image("art.png")}, std::nullopt, TraceMode::fast);
    settle();
    int published = 0;
    // Starts unset, so the first published SVG counts as a change.
    std::optional<std::string> seen;
    QObject::connect(vm.get(), &StudioViewModel::liveProgressChanged, [&] {
        if (vm->livePartialSVG() != seen) {
            seen = vm->livePartialSVG();
            ++published;
        }
    });
    // 12,000 tokens over 60 s: one every 5 ms.
    for (int token = 1; token <= 12000; ++token) {
        // Each event carries a different SVG, so every publication counts as a change.
        running().onProgress(
            NativePipelineTokenEvent{token, 1, 200, "<svg data-tokens='" + std::to_string(token) + "'/>"});
        EXPECT_EQ(vm->liveTokens(), token);
        advance(5);
    }
    // Gives any held-back final update time to be published.
    advance(200);
    EXPECT_LE(published, 601);
    // Allows up to eleven fewer publications than the ideal 601.
    EXPECT_GE(published, 590);
    EXPECT_EQ(vm->livePartialSVG(), "<svg data-tokens='12000'/>");
}

// With automatic isolation on, the original file is isolated before tracing. Meanwhile the stage
// and backend texts say so, and no model backend is active. The session then traces the isolated
// copy, keeps the original path, is marked as isolated, and the copy's thumbnail is invalidated. A
// later re-trace reuses the copy without isolating again.
TEST_F(StreamingTrace, IsolatesTheOriginalImageFirstAndTracesTheIsolatedCopy) {
    vm->setAutoVisionBGRemoval(true);
    // The connection stays alive for the whole test.
    recordStages();
    enqueue({image("cat.png")});
    ASSERT_EQ(fakes->subjectIsolation->isolations.pendingCount(), 1u);
    EXPECT_EQ(fakes->subjectIsolation->isolations.pendingCall().source, scratch / "cat.png");
    EXPECT_EQ(vm->stageLabel(), "Isolating subject on-device\u2026");
    EXPECT_EQ(vm->activeBackendDescription(), "On-device subject isolation");
    EXPECT_FALSE(vm->isModelBackendActive());
    fakes->subjectIsolation->isolations.resolvePending(scratch / "cat-nobg-0000abcd.png");
    settle();
    const SessionItem& session = vm->sessions().front();
    EXPECT_EQ(session.sourceURL, scratch / "cat-nobg-0000abcd.png");
    EXPECT_EQ(session.originalSourceURL, scratch / "cat.png");
    EXPECT_TRUE(session.bgRemovedByVision);
    EXPECT_EQ(fakes->thumbnails->invalidated,
              std::vector<std::filesystem::path>{scratch / "cat-nobg-0000abcd.png"});
    EXPECT_EQ(running().imageURL, scratch / "cat-nobg-0000abcd.png");
    // The automatic mode's stage follows the isolation stage, so this run traces in automatic
    // mode.
    EXPECT_EQ(stages,
              (std::vector<std::string>{"Starting local CPU engine...", "Isolating subject on-device\u2026",
                                        "Analyzing image features (<20ms)..."}));

    // Traced again, the session is isolated already.
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"));
    settle();
    vm->retraceCurrentSession(TraceMode::fast);
    settle();
    EXPECT_EQ(fakes->subjectIsolation->isolations.calls.size(), 1u);
    EXPECT_EQ(running().imageURL, scratch / "cat-nobg-0000abcd.png");
}

// A failed isolation falls back to tracing the original file, with no toast, no banner and no
// isolation mark.
TEST_F(StreamingTrace, AFailedIsolationTracesTheQueuedImageWithoutAMessage) {
    vm->setAutoVisionBGRemoval(true);
    enqueue({image("cat.png")});
    fakes->subjectIsolation->isolations.failPending(SubjectIsolationError::noForegroundDetected());
    settle();
    EXPECT_EQ(running().imageURL, scratch / "cat.png");
    EXPECT_FALSE(vm->sessions().front().bgRemovedByVision);
    EXPECT_FALSE(vm->toastNotice().has_value());
    EXPECT_FALSE(vm->errorBanner().has_value());
}

// After a stop, the next session takes over. The stopped call's late stage event and result must
// change neither the stopped session nor the shown stage, announce nothing, and leave the new run
// going. A failure that arrives after the second run is stopped must raise no banner and no
// session error.
TEST_F(StreamingTrace, ALateResultOrFailureOfAStoppedRunChangesNothing) {
    enqueue({image("a.png"), image("b.png")});
    const QUuid stoppedSession = *vm->activeSessionID();
    // A copy, so the stopped call stays reachable after running() has moved on to the next call.
    ConvertCall stopped = running();
    vm->cancelActiveJob();
    settle();
    const QUuid next = *vm->activeSessionID();
    ASSERT_NE(next, stoppedSession);
    const auto announced = fakes->system->announcements.size();
    stopped.onProgress(NativePipelineStageEvent{"scoring", "Scoring candidates..."});
    // Index 0 answers the stopped call, not the one running now.
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"), 0);
    settle();
    EXPECT_FALSE(session(stoppedSession)->result.has_value());
    EXPECT_FALSE(session(stoppedSession)->errorMessage.has_value());
    EXPECT_EQ(vm->stageLabel(), "Analyzing image features (<20ms)...");
    EXPECT_EQ(fakes->system->announcements.size(), announced);
    EXPECT_TRUE(vm->isRunning()) << "the run that took over goes on";
    EXPECT_EQ(vm->activeSessionID(), next);
    EXPECT_EQ(fakes->engine->conversions.calls.size(), 2u);

    vm->cancelActiveJob();
    // The run was stopped before this failure arrived, so the failure must show nothing.
    fakes->engine->conversions.failPending(std::runtime_error("Decoder crashed."));
    settle();
    EXPECT_FALSE(vm->errorBanner().has_value());
    EXPECT_FALSE(session(next)->errorMessage.has_value());
}

// The streamed partial SVG is shown only while the session being traced is selected. Selecting the
// finished session shows its own candidate SVG.
TEST_F(StreamingTrace, ShowsTheStreamedSVGOnlyForTheSessionBeingTraced) {
    const QUuid done = tracedSession(resultOf({candidate("greedy", 0.99, "<svg id='done'/>")}, "greedy"));
    enqueue({image("next.png")});
    // The enqueue selected the new session, so its partial SVG is the one displayed.
    running().onProgress(NativePipelineTokenEvent{5, 1, 10, "<svg id='partial'/>"});
    EXPECT_EQ(vm->displayedSVGText(), "<svg id='partial'/>");
    vm->setSelectedSessionID(done);
    EXPECT_EQ(vm->displayedSVGText(), "<svg id='done'/>");
}

}  // namespace
}  // namespace qv::app::testing
