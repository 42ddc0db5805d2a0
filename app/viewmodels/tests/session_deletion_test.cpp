// Deleting sessions with the one-level undo the deletion toast offers, and re-tracing the
// selected session ahead of the queue.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

class SessionDeletion : public ViewModelTest {
  protected:
    // Three finished sessions, listed C, B, A; C selected.
    void threeFinishedSessions() {
        // Titles are the file names without the extension, and the newest session is listed first.
        for (const char* name : {"A.png", "B.png", "C.png"})
            tracedSession(resultOf({candidate("greedy", 0.99)}, "greedy"), name);
    }
    // Returns a null QUuid when no session has the title, which the tests use to check that a
    // session is gone.
    QUuid idOf(const std::string& title) const {
        for (const SessionItem& item : vm->sessions())
            if (item.title == title)
                return item.id;
        return {};
    }
};

TEST_F(SessionDeletion, DeletingOffersUndoWhichPutsTheSessionBackWithItsEdits) {
    threeFinishedSessions();
    vm->setSelectedSessionID(idOf("B"));
    // An edit is made before the deletion, to show that undo brings the session back with its
    // edits.
    vm->setColorOverride("#000000", "#00ff00");
    vm->deleteSession(idOf("B"), true);
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(vm->selectedSession()->title, "C") << "the newest remaining session";
    ASSERT_TRUE(vm->toastNotice().has_value());
    EXPECT_EQ(vm->toastNotice()->message, "Removed \"B\"");
    EXPECT_EQ(vm->toastNotice()->actionLabel, "Undo");

    vm->undoLastSessionDelete();
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(vm->selectedSession()->title, "B");
    EXPECT_EQ(vm->activeCandidateState()->colorOverrides.at("#000000"), "#00ff00");
    EXPECT_FALSE(vm->toastNotice().has_value());
    // Only the last deletion is kept, so a second undo changes nothing.
    vm->undoLastSessionDelete();
    EXPECT_EQ(vm->sessions().size(), 3u) << "one level only";
}

TEST_F(SessionDeletion, TheUndoWindowEndsWithAnyToastWithoutAnActionOrWithTheToastsTime) {
    const struct {
        const char* name;
        std::function<void()> between;
        bool undoable;
    } cases[] = {
        {"nothing happens", [] {}, true},
        {"a toast without an action", [this] { vm->showToast("Copied", ToastStyle::info); }, false},
        {"the toast's 4 s pass", [this] { advance(4000); }, false},
        {"a deletion without undo", [this] { vm->deleteSession(vm->sessions().back().id, false); }, false},
    };
    // Each case adds three more sessions and deletes the front one. `before` and `left` are
    // counted per case, so earlier cases do not affect the checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        threeFinishedSessions();
        const std::size_t before = vm->sessions().size();
        vm->deleteSession(vm->sessions().front().id, true);
        c.between();
        const std::size_t left = vm->sessions().size();
        vm->undoLastSessionDelete();
        EXPECT_EQ(vm->sessions().size(), c.undoable ? left + 1 : left);
        EXPECT_LT(left, before);
    }
}

// A is listed last, so undoing its deletion returns it to the end rather than the front.
TEST_F(SessionDeletion, UndoPutsTheLastListedSessionBackAtTheEnd) {
    threeFinishedSessions();
    vm->deleteSession(idOf("A"), true);
    vm->undoLastSessionDelete();
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(SessionDeletion, DeletingTheRunningSessionStopsItWithoutUndoAndStartsTheNext) {
    threeFinishedSessions();
    // This undoable deletion shows that deleting the running session ends the chance to undo it.
    vm->deleteSession(idOf("A"), true);
    enqueue({image("running.png"), image("waiting.png")});
    const QUuid running = *vm->activeSessionID();
    const std::optional<ToastNotice> shownBefore = vm->toastNotice();
    vm->deleteSession(running, true);
    EXPECT_EQ(vm->toastNotice(), shownBefore) << "no toast of its own";
    // Deleting the running session requests a stop on its conversion call, and the waiting session
    // starts once events settle.
    EXPECT_TRUE(fakes->engine->conversions.pendingCall(0).stop.stop_requested());
    settle();
    EXPECT_EQ(vm->activeSessionID(), idOf("waiting"));
    vm->undoLastSessionDelete();
    EXPECT_EQ(idOf("A"), QUuid()) << "the earlier deletion can no longer be undone";
    EXPECT_EQ(idOf("running"), QUuid());

    // The stopped run's late answer changes nothing.
    fakes->engine->conversions.resolvePending(resultOf({candidate("greedy", 0.99)}, "greedy"), 0);
    settle();
    EXPECT_EQ(vm->activeSessionID(), idOf("waiting"));
}

TEST_F(SessionDeletion, DeletingAnotherSessionKeepsTheSelection) {
    threeFinishedSessions();
    vm->setSelectedSessionID(idOf("B"));
    vm->deleteSession(idOf("A"), true);
    EXPECT_EQ(vm->selectedSession()->title, "B");
}

TEST_F(SessionDeletion, AReTraceGoesAheadOfTheQueueAndSaysSoWhileATraceRuns) {
    threeFinishedSessions();
    vm->setSelectedSessionID(idOf("B"));
    // Re-tracing B clears B's dismissed QA banner.
    vm->dismissQABanner(idOf("B"));
    vm->retraceCurrentSession();
    settle();
    EXPECT_FALSE(vm->toastNotice().has_value()) << "idle: it starts at once";
    EXPECT_EQ(vm->activeSessionID(), idOf("B"));
    EXPECT_TRUE(vm->dismissedQABannerSessionIDs().empty());

    enqueue({image("queued.png")});
    vm->setSelectedSessionID(idOf("C"));
    // While the queued trace runs, the re-trace goes to the front of the pending queue with its
    // own mode, and it also becomes the selected mode.
    vm->retraceCurrentSession(TraceMode::facetor);
    EXPECT_EQ(vm->toastNotice()->message, "Queued re-trace in Vurur Arizu mode");
    EXPECT_EQ(vm->selectedMode(), TraceMode::facetor);
    ASSERT_EQ(vm->pendingQueue().size(), 2u);
    EXPECT_EQ(vm->pendingQueue()[0].sessionID, idOf("C"));
    EXPECT_EQ(vm->pendingQueue()[0].mode, TraceMode::facetor);
    EXPECT_EQ(vm->sessions()[1].result.has_value(), true) << "the old result stays until the new one";
}

TEST_F(SessionDeletion, AReTraceWithoutSessionsDoesNothing) {
    vm->retraceCurrentSession(TraceMode::fast);
    EXPECT_TRUE(vm->pendingQueue().empty());
    EXPECT_FALSE(vm->toastNotice().has_value());
    // With no session to re-trace, the selected mode also stays at its default.
    EXPECT_EQ(vm->selectedMode(), TraceMode::automatic);
}

}  // namespace
}  // namespace qv::app::testing
