// The stage as a whole, on a recording canvas: what shows for each state, what the canvas is
// given and when its callbacks reach the view model, the banners' and cards' actions, the code
// view over the canvas, the renderer's failures and the keyboard's reach.
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "app/views/stage/canvas_banners.h"
#include "app/views/stage/canvas_stage_view.h"
#include "app/views/stage/code_preview_stage.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/onboarding_stage.h"
#include "app/views/stage/region_retrace_hud.h"
#include "app/views/stage/session_status_stages.h"
#include "app/views/stage/stage_overlays.h"
#include "app/views/stage/telemetry_bar.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "app/views/stage/toast_pill_view.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// The recording factory stores the canvas it builds into canvas, so canvas stays null until the
// stage asks for one. The window is shown and events settle before each test runs.
class CanvasStageTest : public ::testing::Test {
  protected:
    CanvasStageTest() : stage(new CanvasStageView(vm, testing::recordingCanvasFactory(&canvas), &window)) {
        window.resize(812, 760);
        stage->resize(812, 760);
        window.show();
        testing::settleEvents();
    }
    // A null widget counts as hidden. Visibility is checked against window, so only the widget and
    // its parents up to window decide it.
    bool visible(QWidget* w) const { return w != nullptr && w->isVisibleTo(&window); }
    // Greedy is the chosen candidate with score 0.913, and its SVG carries the title, so tests can
    // tell which session's drawing reached the canvas.
    SessionItem finished(const std::string& title = "art") {
        return testing::finishedSession(
            title, testing::resultOf({testing::candidateNamed("greedy", 0.913, "<svg id='" + title + "'/>"),
                                      testing::candidateNamed("balanced", 0.88)},
                                     "greedy"));
    }

    RecordingStudioViewModel vm;
    QWidget window;
    testing::RecordingCanvas* canvas = nullptr;
    CanvasStageView* stage;
};

// With no session selected, the onboarding stage shows, the bottom bar stays hidden and no canvas
// is built.
TEST_F(CanvasStageTest, NothingSelectedShowsOnboardingWithoutTheBottomBar) {
    EXPECT_EQ(stage->stageKind(), StageKind::onboarding);
    EXPECT_TRUE(visible(stage->onboarding()));
    EXPECT_FALSE(visible(stage->telemetryBar()));
    EXPECT_FALSE(visible(stage->toast()));
    EXPECT_EQ(canvas, nullptr) << "no canvas before a session needs one";

    // The error banner offers "Try Vurur Arizu" only once a session exists to re-trace.
    vm.script([](StudioViewState& s) { s.errorBanner = "Sample fixtures directory not found."; });
    EXPECT_TRUE(visible(stage->errorBanner()));
    EXPECT_EQ(testing::visibleButton(stage->errorBanner(), "Try Vurur Arizu"), nullptr) << "no session to re-trace";
    // The toast shows on onboarding, but the telemetry bar still does not.
    vm.script([](StudioViewState& s) { s.toastNotice = ToastNotice{"No image found on clipboard.", ToastStyle::warning, {}}; });
    testing::settleEvents();
    EXPECT_TRUE(visible(stage->toast()));
    EXPECT_FALSE(visible(stage->telemetryBar()));

    // Adding a finished session makes the re-trace button appear on the same banner.
    testing::showSessions(vm, {finished()});
    EXPECT_NE(testing::visibleButton(stage->errorBanner(), "Try Vurur Arizu"), nullptr);
}

TEST_F(CanvasStageTest, EachStateShowsItsStage) {
    struct Case {
        const char* name;
        std::function<void(SessionItem&, StudioViewState&)> edit;
        StageKind kind;
    };
    // Each case edits a fresh session and state. "stopped" makes no edit, so a session with no
    // error, no queue entry and no run shows as stopped.
    const Case cases[] = {
        {"failed", [](SessionItem& s, StudioViewState&) { s.errorMessage = "out of memory"; }, StageKind::failed},
        {"queued",
         [](SessionItem& s, StudioViewState& st) { st.pendingQueue = {QueuedTrace{s.id, "/a.png", TraceMode::automatic}}; },
         StageKind::queued},
        {"stopped", [](SessionItem&, StudioViewState&) {}, StageKind::stopped},
        {"running",
         [](SessionItem& s, StudioViewState& st) {
             st.isRunning = true;
             st.activeSessionID = s.id;
         },
         StageKind::running},
    };
    // Each case replaces the whole state, so no flag from an earlier case carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionItem session = testing::sessionTitled("art", TraceMode::accurate);
        vm.script([&](StudioViewState& s) {
            s = StudioViewState{};
            c.edit(session, s);
            s.sessions = {session};
        });
        EXPECT_EQ(stage->stageKind(), c.kind);
        EXPECT_FALSE(visible(stage->onboarding()));
        EXPECT_EQ(visible(stage->failedStage()), c.kind == StageKind::failed);
        EXPECT_EQ(visible(stage->queuedStage()), c.kind == StageKind::queued);
        EXPECT_EQ(visible(stage->stoppedStage()), c.kind == StageKind::stopped);
        // Only the running case may show the canvas. Other cases may never build it, which the
        // null check allows.
        EXPECT_EQ(canvas != nullptr && visible(canvas->widget()), c.kind == StageKind::running);
    }
}

// Card buttons report the session they belong to.
TEST_F(CanvasStageTest, CardsCallTheViewModelForTheirSession) {
    SessionItem queued = testing::sessionTitled("art", TraceMode::accurate);
    vm.script([&](StudioViewState& s) {
        s.sessions = {queued};
        s.pendingQueue = {QueuedTrace{queued.id, "/a.png", TraceMode::accurate}};
    });
    bool read = false;
    // The queued card names a one-based position and the mode, "Position #1 · Accurate mode" for
    // the only entry.
    for (ElidedLabel* label : stage->queuedStage()->findChildren<ElidedLabel*>())
        read = read || label->text() == QStringLiteral("Position #1 \u00b7 Accurate mode");
    EXPECT_TRUE(read);
    testing::visibleButton(stage->queuedStage(), "Cancel")->click();
    // Cancel sends the session's id as text without braces.
    EXPECT_EQ(vm.lastArguments("cancelQueuedSession"), std::vector<std::string>{queued.id.toString(QUuid::WithoutBraces).toStdString()});

    // Emptying the queue turns the same session into the stopped stage, whose Trace Again
    // re-traces in the session's own mode, accurate.
    vm.script([](StudioViewState& s) { s.pendingQueue.clear(); });
    ASSERT_EQ(stage->stageKind(), StageKind::stopped);
    testing::visibleButton(stage->stoppedStage(), "Trace Again")->click();
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"accurate"});

    // Each row gives the failed stage's visible buttons in order, and the one drawn prominently,
    // which has stageLook 0.
    struct Failure {
        TraceMode mode;
        const char* error;
        std::vector<QString> buttons;
        const char* prominent;
    };
    const Failure failures[] = {
        {TraceMode::accurate, "checkpoint missing", {"Download Model\u2026", "Retry Accurate", "Try Vurur Arizu"}, "Download Model\u2026"},
        {TraceMode::automatic, "out of memory", {"Retry Auto", "Try Vurur Arizu"}, "Retry Auto"},
        {TraceMode::facetor, "weights unreadable", {"Download Model\u2026", "Retry Vurur Arizu"}, "Download Model\u2026"},
        {TraceMode::facetor, "out of memory", {"Retry Vurur Arizu"}, "Retry Vurur Arizu"},
    };
    // The same session is edited in place for each row, so only mode and error change.
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.error);
        vm.script([&](StudioViewState& s) {
            s.sessions[0].mode = f.mode;
            s.sessions[0].errorMessage = f.error;
        });
        EXPECT_EQ(testing::visibleButtonTexts(stage->failedStage()), f.buttons);
        EXPECT_EQ(testing::visibleButton(stage->failedStage(), f.prominent)->property("stageLook").toInt(), 0);
    }
    // The last row leaves a facetor failure, so its retry re-traces with "facetor".
    testing::visibleButton(stage->failedStage(), "Retry Vurur Arizu")->click();
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"facetor"});
}

// The error holds a 1500-character run with no space. The label must stay within 420 wide and show
// more than ten lines. Joining the lines and dropping spaces must give back the full error, so
// wrapping may move spaces but never drops text.
TEST_F(CanvasStageTest, AVeryLongErrorWrapsWithinItsWidthAndIsNeverCut) {
    std::string error = "Failed at /very/long/path/";
    error += std::string(1500, 'x') + " with the rest of a long explanation that goes on and on.";
    SessionItem session = testing::sessionTitled("art");
    session.errorMessage = error;
    vm.script([&](StudioViewState& s) { s.sessions = {session}; });
    testing::settleEvents();
    ElidedLabel* detail = nullptr;
    for (ElidedLabel* label : stage->failedStage()->findChildren<ElidedLabel*>())
        if (label->text() == QString::fromStdString(error))
            detail = label;
    ASSERT_NE(detail, nullptr);
    EXPECT_LE(detail->width(), 420);
    const QStringList lines = detail->shownLines();
    EXPECT_GT(lines.size(), 10);
    EXPECT_EQ(lines.join(QString()).remove(' '), QString::fromStdString(error).remove(' '));
}

// During a run, the streaming card covers the canvas and no SVG is sent. The first partial drawing
// hides the card, goes to the canvas unchanged and switches the bottom bar to streaming.
TEST_F(CanvasStageTest, RunningShowsTheCardUntilTheFirstPartialDrawing) {
    SessionItem session = testing::sessionTitled("badge.png");
    vm.script([&](StudioViewState& s) {
        s.sessions = {session};
        s.isRunning = true;
        s.activeSessionID = session.id;
    });
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(visible(stage->streamingCard()));
    EXPECT_FALSE(canvas->lastInputs->svgText);
    vm.script([](StudioViewState& s) { s.livePartialSVG = "<svg><path d='M0 0'/>"; });
    EXPECT_FALSE(visible(stage->streamingCard()));
    EXPECT_EQ(canvas->lastInputs->svgText, "<svg><path d='M0 0'/>");
    EXPECT_TRUE(visible(stage->telemetryBar()));
    EXPECT_EQ(stage->telemetryBar()->content(), BottomTelemetryBar::Content::streaming);
}

// Canvas callbacks are queued rather than applied inline, so vm records nothing until events
// settle.
TEST_F(CanvasStageTest, CanvasCallbacksReachTheViewModelATurnLater) {
    testing::showSessions(vm, {finished()});
    ASSERT_NE(canvas, nullptr);
    canvas->callbacks.onZoomMultiplier(1.25);
    canvas->callbacks.onRegionSelected(NormalizedRect{0.1, 0.2, 0.3, 0.4});
    canvas->callbacks.onToggleRegionMode(true);
    canvas->callbacks.onRegionTooSmall();
    EXPECT_TRUE(vm.calls.empty()) << "nothing inline";
    testing::settleEvents();
    // The zoom argument is recorded with std::to_string, so 1.25 compares as "1.250000".
    EXPECT_EQ(vm.lastArguments("applyZoomMultiplier"), std::vector<std::string>{std::to_string(1.25)});
    EXPECT_EQ(vm.count("selectRegionForRetrace"), 1u);
    EXPECT_EQ(vm.lastArguments("setRegionSelectMode"), std::vector<std::string>{"true"});
    // A too-small region becomes an info toast with "none" as its third argument.
    EXPECT_EQ(vm.lastArguments("showToast"),
              (std::vector<std::string>{"Drag a slightly larger area (at least 8\u00d78 px) to re-trace.", "info", "none"}));
}

// Code view keeps the canvas loaded and visible under the preview, with the same geometry. The
// canvas is disabled, lets mouse events pass through and is told the display mode.
TEST_F(CanvasStageTest, CodeViewStandsOverTheLoadedButDeafCanvas) {
    testing::showSessions(vm, {finished()});
    QWidget* web = canvas->widget();
    vm.setCanvasMode(CanvasDisplayMode::code);
    ASSERT_NE(stage->codePreview(), nullptr);
    EXPECT_TRUE(visible(stage->codePreview()));
    EXPECT_TRUE(visible(web)) << "kept loaded";
    EXPECT_FALSE(web->isEnabled());
    EXPECT_TRUE(web->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(canvas->lastInputs->displayMode, CanvasDisplayMode::code);
    EXPECT_EQ(stage->codePreview()->geometry(), web->geometry());

    // Back in vector mode, the preview is destroyed rather than hidden, and the canvas takes input
    // again.
    vm.setCanvasMode(CanvasDisplayMode::vector);
    EXPECT_EQ(stage->codePreview(), nullptr) << "the code view's own state goes with it";
    EXPECT_TRUE(web->isEnabled());
    EXPECT_FALSE(web->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// An error, a missing-model fallback and a QA review are set at once, so all three banners show
// together.
TEST_F(CanvasStageTest, BannersActThroughTheViewModel) {
    SessionItem session = finished();
    session.needsQAReview = true;
    session.candidateStates.clear();
    testing::showSessions(vm, {session});
    vm.script([&](StudioViewState& s) {
        s.missingModelFallbackSessionIDs = {session.id};
        s.errorBanner = "Native engine bridge failed: address in use";
    });
    ASSERT_TRUE(visible(stage->errorBanner()) && visible(stage->missingModelBanner()) && visible(stage->qaBanner()));
    bool sentence = false;
    // The QA sentence shows the chosen score 0.913 as 91.3%.
    for (ElidedLabel* label : stage->qaBanner()->findChildren<ElidedLabel*>())
        sentence = sentence || label->text() == "Match (91.3%) is below your 95% QA threshold.";
    EXPECT_TRUE(sentence);

    testing::visibleButton(stage->qaBanner(), "Retry Accurate")->click();
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"accurate"});
    testing::visibleButton(stage->qaBanner(), "Dismiss QA notice")->click();
    EXPECT_EQ(vm.count("dismissQABanner"), 1u);
    // The download button starts the q8 download and also opens settings on models.
    testing::visibleButton(stage->missingModelBanner(), "Download Q8 Model\u2026")->click();
    EXPECT_EQ(vm.lastArguments("startModelDownload"), std::vector<std::string>{"q8"});
    EXPECT_EQ(vm.lastArguments("openSettings"), std::vector<std::string>{"models"});
    testing::visibleButton(stage->missingModelBanner(), "Dismiss model download notice")->click();
    EXPECT_EQ(vm.count("dismissMissingModelFallbackBanner"), 1u);

    // Restart Engine calls the engine's restart once and clears the banner. A new banner's "Try
    // Vurur Arizu" also clears it and re-traces with "facetor".
    testing::visibleButton(stage->errorBanner(), "Restart Engine")->click();
    EXPECT_EQ(vm.services().engine->restartCalls, 1);
    EXPECT_FALSE(vm.errorBanner());
    vm.setErrorBanner(std::string("Request failed"));
    testing::visibleButton(stage->errorBanner(), "Try Vurur Arizu")->click();
    EXPECT_FALSE(vm.errorBanner());
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"facetor"});
}

// Only a toast with an action takes mouse events. The Undo button calls undoLastSessionDelete.
TEST_F(CanvasStageTest, ToastButtonUndoesTheDeletionAndOnlyItTakesThePointer) {
    testing::showSessions(vm, {finished()});
    vm.script([](StudioViewState& s) { s.toastNotice = ToastNotice{"Removed \"art\"", ToastStyle::info, std::string("Undo")}; });
    testing::settleEvents();
    EXPECT_FALSE(stage->toast()->testAttribute(Qt::WA_TransparentForMouseEvents));
    testing::visibleButton(stage->toast(), "Undo")->click();
    EXPECT_EQ(vm.count("undoLastSessionDelete"), 1u);
    // A toast with no action lets the pointer through. It sits wholly above the telemetry bar.
    vm.script([](StudioViewState& s) { s.toastNotice = ToastNotice{"Copied SVG", ToastStyle::success, {}}; });
    EXPECT_TRUE(stage->toast()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LT(stage->toast()->geometry().bottom(), stage->telemetryBar()->geometry().top()) << "the pill above the bar";
}

// The overlay follows the window's drop flag and never takes the pointer.
TEST_F(CanvasStageTest, DropOverlayFollowsTheWindowsDragAndTakesNoPointer) {
    vm.setIsWindowDropTargeted(true);
    EXPECT_TRUE(visible(stage->dropOverlay()));
    EXPECT_TRUE(stage->dropOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    vm.setIsWindowDropTargeted(false);
    EXPECT_FALSE(visible(stage->dropOverlay()));
}

// The HUD appears in the selecting state when the tool turns on. After a switch to code view, it
// is checked after a 300 ms wait rather than only after settling events.
TEST_F(CanvasStageTest, HUDComesWithTheRegionToolAndHidesInTheCodeView) {
    testing::showSessions(vm, {finished()});
    vm.script([](StudioViewState& s) { s.regionSelectMode = true; });
    testing::settleEvents();
    EXPECT_TRUE(visible(stage->regionHUD()));
    EXPECT_EQ(stage->regionHUD()->state(), RegionRetraceHUD::State::selecting);
    vm.script([](StudioViewState& s) { s.canvasMode = CanvasDisplayMode::code; });
    QTest::qWait(300);
    EXPECT_FALSE(visible(stage->regionHUD()));
}

// With true, a renderer loss gives an info toast. With false, it sets an error banner mentioning
// "twice within a minute".
TEST_F(CanvasStageTest, RendererFailuresShowAToastOrTheBannerAndANewSelectionRetries) {
    testing::showSessions(vm, {finished("a"), finished("b")});
    ASSERT_NE(canvas, nullptr);
    canvas->onRendererLost(true);
    EXPECT_EQ(vm.lastArguments("showToast"),
              (std::vector<std::string>{"The canvas stopped unexpectedly and was reloaded.", "info", "none"}));
    canvas->onRendererLost(false);
    ASSERT_TRUE(vm.errorBanner());
    EXPECT_NE(vm.errorBanner()->find("twice within a minute"), std::string::npos);
    // After the banner, selecting the other session adds exactly one retry and sends that
    // session's SVG, "b", to the canvas.
    const int retries = canvas->retries;
    vm.setSelectedSessionID(vm.sessions()[1].id);
    EXPECT_EQ(canvas->retries, retries + 1);
    EXPECT_EQ(canvas->lastInputs->svgText, "<svg id='b'/>");
}

// The key monitor is installed only while the stage is shown, and comes back when it is shown
// again.
TEST_F(CanvasStageTest, KeyMonitorLivesWhileTheStageIsShown) {
    EXPECT_TRUE(stage->isKeyMonitorInstalled());
    stage->hide();
    EXPECT_FALSE(stage->isKeyMonitorInstalled());
    stage->show();
    EXPECT_TRUE(stage->isKeyMonitorInstalled());
}

// The minimum width is 420. A one-point change from 1000 leaves the stage width at 1000, while a
// three-point change is followed.
TEST_F(CanvasStageTest, WidthFollowsTheViewBeyondTwoPointsAndStaysAboveTheMinimum) {
    EXPECT_EQ(stage->minimumWidth(), 420);
    stage->resize(1000, 700);
    EXPECT_EQ(stage->stageWidth(), 1000);
    stage->resize(1001, 700);
    EXPECT_EQ(stage->stageWidth(), 1000);
    stage->resize(1003, 700);
    EXPECT_EQ(stage->stageWidth(), 1003);
}

// Tab alone reaches every control of a busy stage, and each says what it is.
TEST_F(CanvasStageTest, KeyboardReachesEveryControlAndEachIsNamed) {
    // The route decision, QA review, error, pending region, active tool and undo toast together
    // put every optional control on screen.
    CompleteResultDTO result = testing::resultOf(
        {testing::candidateNamed("greedy", 0.913), testing::candidateNamed("balanced", 0.88)}, "greedy");
    result.routeDecision = RouteDecisionDTO{"accurate", "default", "line art", 0.9, 3};
    SessionItem session = testing::finishedSession("art", result);
    session.needsQAReview = true;
    testing::showSessions(vm, {session});
    vm.script([](StudioViewState& s) {
        s.errorBanner = "Request timed out";
        s.pendingRegionRect = NormalizedRect{0.2, 0.2, 0.3, 0.3};
        s.regionSelectMode = true;
        s.toastNotice = ToastNotice{"Removed \"x\"", ToastStyle::info, std::string("Undo")};
    });
    // Waits 300 ms so the banners, toast and HUD can appear before the window is activated for
    // real key presses.
    QTest::qWait(300);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Tabbing starts from the first banner button.
    testing::visibleButton(stage->errorBanner(), "Try Vurur Arizu")->setFocus();

    std::set<QWidget*> reached;
    std::vector<QString> names;
    // Tab is pressed until focus returns to a control already reached, which closes the cycle. The
    // 80-press cap stops a run that never returns. A null focus fails at once.
    for (int i = 0; i < 80; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!reached.insert(focused).second)
            break;
        names.push_back(focused->accessibleName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Every control Tab reached must carry an accessible name, and a failure names the control's
    // class.
    for (QWidget* control : reached)
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
    const std::set<QString> got(names.begin(), names.end());
    // Each of these names must be among those Tab reached, covering the banners, the region
    // controls, the toast, the routing and telemetry controls and the zoom controls.
    for (const char* expected : {"Try Vurur Arizu", "Restart Engine", "Dismiss error", "Retry Accurate",
                                 "Dismiss QA notice", "Accurate", "Vurur Arizu", "Cancel", "Undo", "Routing mode",
                                 "Show technical engine telemetry", "Canvas backdrop", "Zoom Out", "Canvas Zoom",
                                 "Zoom In"}) {
        EXPECT_TRUE(got.contains(QString::fromUtf8(expected))) << expected;
    }
    // The chosen candidate, scored 0.913, is named with its score as 91.3 percent and marked as
    // the best match.
    EXPECT_TRUE(got.contains("Crisp, 91.3 percent match, best match"));
}

}  // namespace
}  // namespace qv::app
