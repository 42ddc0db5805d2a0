// A finished conversion installed into its session: the winner, the report, the quality gate with
// its review mark and its one automatic tracer fallback, and the history filter.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

class CompletedResult : public ViewModelTest {
  protected:
    // Enqueues an image in the mode, answers its trace and gives the session.
    const SessionItem& traced(TraceMode mode, const CompleteResultDTO& result,
                              const std::string& name = "art.png") {
        // Settling starts the conversion before finishTrace answers it. The session is then found
        // by the file's stem.
        vm->enqueueFiles({image(name)}, std::nullopt, mode);
        settle();
        finishTrace(result);
        return *session(idOf(name));
    }
    // Removes every session and answers every conversion still pending as stopped.
    void clearHistory() {
        while (!vm->sessions().empty()) vm->deleteSession(vm->sessions().front().id, false);
        while (fakes->engine->conversions.pendingCount() > 0)
            fakes->engine->conversions.failPending(OperationCancelled());
        settle();
        fakes->system->announcements.clear();
        advance(5000);
    }
    bool announced(const std::string& message) const {
        for (const SpokenAnnouncement& announcement : fakes->system->announcements)
            if (announcement.message == message)
                return true;
        return false;
    }
    // Titles are file stems, and a null ID comes back when no session matches.
    QUuid idOf(const std::string& name) const {
        const std::string stem = std::filesystem::path(name).stem().string();
        for (const SessionItem& item : vm->sessions())
            if (item.title == stem)
                return item.id;
        return {};
    }
};

// The gate is 0.95. A match of 0.95 passes, while 0.9499 is marked for review and starts a facetor
// retrace of the same source.
TEST_F(CompletedResult, TheQualityGateMarksAndFallsBackOnlyBelowTheGate) {
    const struct {
        double match;
        bool marked;
    } cases[] = {{0.95, false}, {0.9499, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.match);
        clearHistory();
        enqueue({image("art.png")});
        // A second image is queued before the first result comes, so the test can see the fallback
        // jump ahead of it.
        enqueue({image("later.png")});
        const QUuid art = idOf("art.png");
        fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", c.match)}, "greedy"));
        settle();
        const SessionItem& traced = *session(art);
        EXPECT_EQ(traced.needsQAReview, c.marked);
        EXPECT_EQ(traced.qaAutoFallbackUsed, c.marked);
        // Both matches round to 95 percent in the announcement, which is also why the toast reads
        // "95% < 95%".
        EXPECT_TRUE(announced("Finished tracing art, 95 percent match"))
            << "the announcement reports the match";
        const ConvertCall& next = fakes->engine->conversions.pendingCall();
        if (c.marked) {
            EXPECT_EQ(vm->activeSessionID(), art) << "the fallback runs before what was queued earlier";
            EXPECT_EQ(next.mode, TraceMode::facetor);
            EXPECT_EQ(next.imageURL, traced.sourceURL);
            EXPECT_EQ(vm->toastNotice()->message, "Match 95% < 95% \u2014 auto-running Vurur Arizu fallback");
            EXPECT_EQ(vm->toastNotice()->style, ToastStyle::info);
        } else {
            EXPECT_EQ(vm->activeSessionID(), idOf("later.png"));
            EXPECT_FALSE(vm->toastNotice().has_value());
        }
    }
}

// With no candidates, or a winner name that matches none, the match counts as 0. The session is
// then marked, falls back, and selects index 0.
TEST_F(CompletedResult, AResultWithoutAValidWinnerIsReviewedAndNeverAPerfectMatch) {
    const struct {
        const char* name;
        CompleteResultDTO result;
    } cases[] = {
        {"no candidates", resultOf({}, "greedy")},
        {"a winner that names none",
         resultOf({candidate("low_temp", 0.99), candidate("balanced", 0.98)}, "greedy")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearHistory();
        EXPECT_EQ(winnerMatch(c.result), 0.0);
        const SessionItem& session = traced(TraceMode::fast, c.result, std::string(c.name) + ".png");
        EXPECT_TRUE(session.needsQAReview);
        EXPECT_TRUE(session.qaAutoFallbackUsed);
        EXPECT_EQ(session.selectedCandidateIndex, 0);
        EXPECT_TRUE(announced("Finished tracing " + session.title + ", 0 percent match"));
        EXPECT_EQ(vm->toastNotice()->message, "Match 0% < 95% \u2014 auto-running Vurur Arizu fallback");
    }
}

// The winner's name, not the best score, picks the candidate, so low_temp at index 1 is selected
// even though balanced scores 0.98. Every candidate gets its own edit state.
TEST_F(CompletedResult, TheLastCandidateCarryingTheWinnersNameIsSelected) {
    const SessionItem& session =
        traced(TraceMode::accurate,
               resultOf({candidate("greedy", 0.96), candidate("low_temp", 0.97), candidate("balanced", 0.98)},
                        "low_temp"));
    EXPECT_EQ(session.selectedCandidateIndex, 1);
    EXPECT_EQ(session.candidateStates.size(), 3u);
    EXPECT_EQ(vm->selectedCandidate()->name, "low_temp");
    EXPECT_EQ(vm->activeCandidateState()->editedSvgText, "<svg/>");
    EXPECT_EQ(session.mode, TraceMode::accurate);
    EXPECT_EQ(session.origWidth, 200);
}

// In automatic mode, a route decision saying the model is unavailable flags the session and shows
// a warning toast in place of the completion announcement. The session is marked, but no fallback
// is queued and nothing is left running.
TEST_F(CompletedResult, AnAutomaticRunWithoutTheModelWarnsInsteadOfAnnouncingAndQueuesNoFallback) {
    CompleteResultDTO result = resultOf({candidate("facetor", 0.5)}, "facetor");
    result.routeDecision =
        RouteDecisionDTO{"facetor", "default", "Model unavailable: checkpoint missing", 1, 2};
    // Captured before the trace, so exactly one new announcement can be counted.
    const auto announced = fakes->system->announcements.size();
    const SessionItem& session = traced(TraceMode::automatic, result);
    EXPECT_TRUE(vm->missingModelFallbackSessionIDs().contains(session.id));
    EXPECT_EQ(vm->toastNotice()->message, "AI model not downloaded \u2014 traced with Vurur Arizu instead.");
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
    EXPECT_EQ(fakes->system->announcements.size(), announced + 1) << "only the toast's own announcement";
    EXPECT_TRUE(session.needsQAReview);
    EXPECT_FALSE(session.qaAutoFallbackUsed) << "a tracer result never falls back to the tracer";
    EXPECT_FALSE(vm->isRunning());

    vm->dismissMissingModelFallbackBanner(session.id);
    EXPECT_FALSE(vm->missingModelFallbackSessionIDs().contains(session.id));
}

// The missing-model path applies only to automatic runs. A fast run with the same route decision
// and warnings is reported as a normal finish.
TEST_F(CompletedResult, ModelRunsNeverTakeTheMissingModelPath) {
    CompleteResultDTO result = resultOf({candidate("greedy", 0.99)}, "greedy");
    result.routeDecision = RouteDecisionDTO{"facetor", "default", "unavailable", 1, 2};
    result.warnings = {"checkpoint not downloaded"};
    const SessionItem& session = traced(TraceMode::fast, result);
    EXPECT_FALSE(vm->missingModelFallbackSessionIDs().contains(session.id));
    EXPECT_EQ(fakes->system->announcements.back().message, "Finished tracing art, 99 percent match");
}

// Call 1 is the first trace, and call 2 its fallback at 0.6. After the retrace, call 3, scores
// 0.4, no second fallback follows.
TEST_F(CompletedResult, OnlyOneAutomaticFallbackPerSession) {
    traced(TraceMode::fast, resultOf({candidate("greedy", 0.5)}, "greedy"));
    fakes->engine->conversions.resolvePending(resultOf({candidate("facetor", 0.6)}, "facetor"));
    settle();
    vm->retraceCurrentSession(TraceMode::fast);
    settle();
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.4)}, "greedy"));
    settle();
    EXPECT_FALSE(vm->isRunning());
    EXPECT_EQ(fakes->engine->conversions.calls.size(), 3u);
    EXPECT_TRUE(vm->sessions().front().needsQAReview);
}

// Fallback is turned off so the marked session stays marked. Once the retrace clears the last
// review, the needsQA filter would show nothing and is reset to all.
TEST_F(CompletedResult, AGoodResultAfterTheLastReviewSetsTheFilterBackToAll) {
    vm->setAutoFallbackFacetor(false);
    traced(TraceMode::fast, resultOf({candidate("greedy", 0.5)}, "greedy"));
    vm->setHistoryFilter(HistoryFilter::needsQA);
    EXPECT_EQ(vm->visibleSessions().size(), 1u);
    vm->dismissQABanner(vm->sessions().front().id);
    vm->retraceCurrentSession();
    settle();
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"));
    settle();
    EXPECT_EQ(vm->historyFilter(), HistoryFilter::all);
    EXPECT_TRUE(vm->dismissedQABannerSessionIDs().empty()) << "a new result offers the banner again";
}

// Results for a session that is not selected start no preflight. The selected session's result
// starts one with the winner's SVG.
TEST_F(CompletedResult, ASessionThatIsNotSelectedKeepsTheRegionToolAndPreviewsAsTheyAre) {
    enqueue({image("a.png"), image("b.png")});  // "a" runs; "b" is listed first
    vm->setSelectedSessionID(vm->sessions().front().id);
    const auto preflights = fakes->engine->preflights.calls.size();
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"));
    settle();
    EXPECT_EQ(fakes->engine->preflights.calls.size(), preflights);

    // The running one is selected when its result comes: its preflight runs.
    vm->setSelectedSessionID(*vm->activeSessionID());
    const auto before = fakes->engine->preflights.calls.size();
    fakes->engine->conversions.resolvePending(
        resultOf({candidate("greedy", 0.99, "<svg id='b'/>")}, "greedy"));
    settle();
    ASSERT_EQ(fakes->engine->preflights.calls.size(), before + 1);
    EXPECT_EQ(fakes->engine->preflights.calls.back().svgText, "<svg id='b'/>");
}

// The session is deleted while its conversion is pending. Its later result must not recreate it.
TEST_F(CompletedResult, AResultForADeletedSessionIsDropped) {
    enqueue({image("a.png")});
    vm->deleteSession(vm->sessions().front().id, false);
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"));
    settle();
    EXPECT_TRUE(vm->sessions().empty());
}

}  // namespace
}  // namespace qv::app::testing
