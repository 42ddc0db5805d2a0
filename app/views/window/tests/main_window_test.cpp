// The main window offscreen: its sizes and columns, Tab order and accessible names, drops, the
// mode-switch confirmation, and the toolbar's and export menu's states.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/inspector/inspector_panel_view.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/stage/canvas_stage_view.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "app/views/window/engine_status_footer.h"
#include "app/views/window/export_menu.h"
#include "app/views/window/history_sidebar_view.h"
#include "app/views/window/main_toolbar.h"
#include "app/views/window/main_window_view.h"
#include "app/views/window/tests/drop_routing.h"

namespace qv::app {
namespace {

using testing::candidateNamed;
using testing::dropAt;
using testing::dropTargetAt;
using testing::urls;
using testing::finishedSession;
using testing::RecordingCanvas;
using testing::RecordingStudioViewModel;
using testing::resultOf;
using testing::sessionTitled;

// A finished session with one "greedy" candidate. The timelapse flag decides whether the Save
// Timelapse GIF entry is enabled.
SessionItem finishedResult(const std::string& title, bool timelapse = false) {
    CompleteResultDTO result = resultOf({candidateNamed("greedy", 0.97)}, "greedy");
    result.hasTimelapse = timelapse;
    return finishedSession(title, result);
}

// The window is built in SetUp with a canvas factory that writes the canvas it creates into
// canvas. That pointer stays null until the factory runs.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<MainWindowView>(vm, testing::recordingCanvasFactory(&canvas));
    }
    // Shows and activates the window, waits until it is exposed, and lets pending events settle.
    // An ASSERT here ends only this helper.
    void showWindow() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing::settleEvents();
    }

    // The view model is declared first, so the window, built from it, is destroyed before it.
    RecordingStudioViewModel vm;
    RecordingCanvas* canvas = nullptr;
    std::unique_ptr<MainWindowView> window;
};

// The default size is checked before the window is first shown.
TEST_F(MainWindow, OpensAtItsDefaultSizeNeverShrinksBelowItsMinimumAndKeepsTheColumnsInTheirRanges) {
    EXPECT_EQ(window->size(), QSize(1320, 800));
    showWindow();
    EXPECT_EQ(window->sidebar()->width(), HistorySidebarView::kIdealWidth);
    EXPECT_EQ(window->inspector()->width(), MainWindowView::kInspectorIdealWidth);
    // Asking for 500×400 still leaves the window at least 880×620.
    window->resize(500, 400);
    EXPECT_GE(window->width(), 880);
    EXPECT_GE(window->height(), 620);
    // A very wide window must not push either column past its maximum width, nor the inspector
    // below its minimum.
    window->resize(2400, 900);
    testing::settleEvents();
    EXPECT_LE(window->sidebar()->width(), HistorySidebarView::kMaximumWidth);
    EXPECT_LE(window->inspector()->width(), MainWindowView::kInspectorMaximumWidth);
    EXPECT_GE(window->inspector()->width(), MainWindowView::kInspectorMinimumWidth);

    // With reduced motion the column goes and comes at once.
    QApplication::setEffectEnabled(Qt::UI_General, false);
    vm.setShowInspector(false);
    EXPECT_FALSE(window->inspector()->isVisible());
    window->toolbar()->inspectorToggle()->click();
    EXPECT_TRUE(vm.showInspector());
    EXPECT_TRUE(window->inspector()->isVisible());
    // Showing the window touches no selection.
    EXPECT_EQ(vm.count("handleSelectedSessionChanged"), 0u);
    EXPECT_EQ(vm.mainWindow(), window.get());
}

TEST_F(MainWindow, TheInspectorColumnSlidesOutAndBackInToItsIdealWidth) {
    // Effects are switched on explicitly because the previous test switched them off for the whole
    // process.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    showWindow();
    window->toolbar()->inspectorToggle()->click();
    EXPECT_FALSE(vm.showInspector());
    // Right after the toggle the model says hidden while the column is still visible, sliding out.
    // The wait allows up to 5000 ms.
    EXPECT_TRUE(window->inspector()->isVisible());  // on its way out
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->inspector()->isVisible(); }, 5000));
    window->toolbar()->inspectorToggle()->click();
    EXPECT_TRUE(window->inspector()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->inspector()->width() == MainWindowView::kInspectorIdealWidth; }, 5000));
    // After the slide-in, the minimum width is back at kInspectorMinimumWidth.
    EXPECT_EQ(window->inspector()->minimumWidth(), MainWindowView::kInspectorMinimumWidth);
}

TEST_F(MainWindow, TabGoesThroughToolbarHistoryCanvasAndInspectorAndEveryStopHasItsName) {
    const SessionItem session = finishedResult("logo.png");
    testing::showSessions(vm, {session});
    showWindow();
    const QList<QWidget*> order = window->tabOrder();
    ASSERT_FALSE(order.isEmpty());

    // Walk it with the Tab key from the first control, once round.
    order.front()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    for (int step = 0; step < order.size(); ++step) {
        visited << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, order);
    EXPECT_EQ(QApplication::focusWidget(), order.front());

    // Maps a widget to its region by ancestry, 0 to 3 from toolbar to inspector, and -1 if it is
    // in none of them.
    auto regionOf = [&](QWidget* w) {
        if (window->toolbar()->isAncestorOf(w))
            return 0;
        if (window->sidebar()->isAncestorOf(w))
            return 1;
        if (window->stage()->isAncestorOf(w))
            return 2;
        if (window->inspector()->isAncestorOf(w))
            return 3;
        return -1;
    };
    std::vector<int> regions;
    for (QWidget* w : order) {
        SCOPED_TRACE(w->metaObject()->className());
        const int region = regionOf(w);
        ASSERT_GE(region, 0);
        // Consecutive stops in the same region collapse into one entry. The result must be exactly
        // 0,1,2,3, so each region's stops are contiguous and come in that order.
        if (regions.empty() || regions.back() != region)
            regions.push_back(region);
        EXPECT_FALSE(w->accessibleName().isEmpty());
    }
    EXPECT_EQ(regions, (std::vector<int>{0, 1, 2, 3}));

    QStringList toolbarNames;
    // controls() also lists the display-mode segments that Tab skips. That is why the names
    // include "Vector" through "Code".
    for (QWidget* w : window->toolbar()->controls()) toolbarNames << w->accessibleName();
    // Every control of the toolbar, the segments Tab passes over too.
    EXPECT_EQ(toolbarNames, (QStringList{"Open image or folder", "Capture screen region", "Trace Mode",
                                         "Vector", "Split", "4\u00d7 Diff", "Code", "Region Re-trace Tool",
                                         "Copy for Figma", "Export menu", "Toggle Inspector"}));
    EXPECT_EQ(window->toolbar()->displayModePicker()->accessibleName(),
              QStringLiteral("Canvas Display Mode"));
    EXPECT_TRUE(order.contains(window->sidebar()->list()));
    EXPECT_EQ(window->sidebar()->list()->accessibleName(), QStringLiteral("History"));
    EXPECT_TRUE(window->sidebar()->footer()->statusButton()->accessibleName().startsWith(
        QStringLiteral("Engine status: ")));
}

TEST_F(MainWindow, ThreeDroppedImagesOverTheCanvasAreOneEnqueueOfThreeSortedSessionsTheFirstSelected) {
    testing::showSessions(vm, {finishedResult("earlier.png")});
    showWindow();
    ASSERT_NE(canvas, nullptr);
    // Real image files are written so the drop carries readable local files.
    QTemporaryDir folder;
    QList<QUrl> files;
    for (const char* name : {"c.png", "a.png", "b.png"}) {
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = QDir(folder.path()).filePath(QLatin1String(name));
        ASSERT_TRUE(image.save(path));
        files << QUrl::fromLocalFile(path);
    }
    // With forwardCalls set, the recorded enqueue also adds sessions, which the wait for four
    // sessions relies on.
    vm.forwardCalls = true;
    const QPoint overCanvas = canvas->widget()->mapTo(window.get(), canvas->widget()->rect().center());
    // The canvas centre is mapped into window coordinates. The drop must land on the window
    // itself, not on the canvas widget.
    EXPECT_EQ(dropTargetAt(window.get(), overCanvas), window.get());
    EXPECT_TRUE(dropAt(window.get(), overCanvas, *urls(files)));
    EXPECT_EQ(vm.count("enqueueFiles"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.sessions().size() == 4; }, 10000));
    std::vector<std::string> titles;
    for (const SessionItem& s : vm.sessions()) titles.push_back(s.title);
    // The names go in as c, a, b and come out as c, b, a ahead of the earlier session, without
    // extensions. The selection is "a", the first name in sorted order.
    EXPECT_EQ(titles, (std::vector<std::string>{"c", "b", "a", "earlier.png"}));
    ASSERT_NE(vm.selectedSession(), nullptr);
    EXPECT_EQ(vm.selectedSession()->title, "a");
    // Once the drop is handled, the drop-target highlight is off.
    EXPECT_FALSE(vm.isWindowDropTargeted());
}

TEST_F(MainWindow, AThousandDroppedFilesAreOneEnqueue) {
    showWindow();
    QList<QUrl> files;
    for (int i = 0; i < 1000; ++i) files << QUrl::fromLocalFile(QStringLiteral("/pictures/%1.png").arg(i));
    EXPECT_TRUE(dropAt(window.get(), window->rect().center(), *urls(files)));
    ASSERT_EQ(vm.count("enqueueFiles"), 1u);
    const std::string paths = vm.lastArguments("enqueueFiles").value().at(0);
    // The 1000 paths arrive as one comma-joined argument. None of these paths contains a comma, so
    // 1000 paths give 999 commas.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), ','), 999);
}

TEST_F(MainWindow, RemoteLinksAreNeverFetchedAndImageDataGoesToTheDroppedImageQueue) {
    showWindow();
    const QPoint centre = window->rect().center();
    // A drop carrying only a remote link is refused. It enqueues nothing and leaves no highlight.
    EXPECT_FALSE(dropAt(window.get(), centre, *urls({QUrl("http://example.com/picture.png")})));
    EXPECT_EQ(vm.count("enqueueFiles"), 0u);
    EXPECT_EQ(vm.count("enqueueDroppedImageData"), 0u);
    EXPECT_FALSE(vm.isWindowDropTargeted());

    // A link and a local file: only the file.
    EXPECT_TRUE(dropAt(window.get(), centre,
                       *urls({QUrl("https://example.com/a.png"), QUrl::fromLocalFile("/pictures/b.png")})));
    // Only the local file is enqueued. The other three recorded arguments are "none".
    EXPECT_EQ(vm.lastArguments("enqueueFiles"),
              (std::vector<std::string>{"/pictures/b.png", "none", "none", "none"}));

    auto image = std::make_unique<QMimeData>();
    // The size is passed explicitly as 15, so the recorded argument reads "15 bytes".
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG fake bytes", 15));
    image->setUrls({QUrl("http://example.com/a.png")});
    // When image bytes and a remote URL come in one drop, the bytes go to the dropped-image queue.
    // The file count stays at the one call from the mixed drop above.
    EXPECT_TRUE(dropAt(window.get(), centre, *image));
    EXPECT_EQ(vm.lastArguments("enqueueDroppedImageData"), std::vector<std::string>{"15 bytes"});
    EXPECT_EQ(vm.count("enqueueFiles"), 1u);
}

TEST_F(MainWindow, TheDropTargetLightsWhileAnImageHoversAndGoesOutWhenItLeaves) {
    showWindow();
    const std::unique_ptr<QMimeData> data = urls({QUrl::fromLocalFile("/pictures/a.png")});
    // Enter and leave events are sent directly, so no real drag is needed to check the highlight.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(vm.isWindowDropTargeted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(vm.isWindowDropTargeted());
}

// Sets up an accurate session with a hidden layer, so it has manual edits, with accurate also as
// the selected mode. It then picks "Vurur Arizu" and emits activated by hand, because
// setCurrentIndex alone does not emit that signal.
class ModeSwitch : public MainWindow {
  protected:
    void SetUp() override {
        MainWindow::SetUp();
        session = finishedResult("logo.png");
        session.mode = TraceMode::accurate;
        session.candidateStates.begin()->second.hiddenLayers.insert("layer-1");
        testing::showSessions(vm, {session});
        vm.script([](StudioViewState& s) { s.selectedMode = TraceMode::accurate; });
        vm.forwardCalls = true;
        showWindow();
        QComboBox* picker = window->toolbar()->modePicker();
        picker->setCurrentIndex(picker->findText(QStringLiteral("Vurur Arizu")));
        emit picker->activated(picker->currentIndex());
    }
    // Clicks the alert button with the given text and returns. If there is none, the test fails
    // with that title.
    void press(const QString& title) {
        ASSERT_NE(window->modeSwitchAlert(), nullptr);
        for (QAbstractButton* button : window->modeSwitchAlert()->buttons())
            if (button->text() == title)
                return button->click();
        FAIL() << "no button " << title.toStdString();
    }
    SessionItem session;
};

TEST_F(ModeSwitch, AModeChangeOverManualEditsAsksAndCancelChangesNothing) {
    QMessageBox* alert = window->modeSwitchAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Re-trace in Vurur Arizu mode?"));
    EXPECT_EQ(
        alert->informativeText(),
        QStringLiteral(
            "Switching trace modes runs a new trace and replaces your current manual edits for this item."));
    // The picker stays on the session's mode while the question is open.
    EXPECT_EQ(window->toolbar()->modePicker()->currentText(), QStringLiteral("Accurate"));
    press(QStringLiteral("Cancel"));
    // Cancel clears the pending switch, starts no trace, keeps the edits and closes the alert.
    EXPECT_FALSE(vm.pendingModeSwitch());
    EXPECT_EQ(vm.count("retraceCurrentSession"), 0u);
    EXPECT_TRUE(vm.pendingQueue().empty());
    EXPECT_TRUE(vm.sessions().front().hasAnyManualEdits());
    EXPECT_EQ(window->toolbar()->modePicker()->currentText(), QStringLiteral("Accurate"));
    EXPECT_EQ(window->modeSwitchAlert(), nullptr);
}

TEST_F(ModeSwitch, ReTraceQueuesTheTraceInTheChosenMode) {
    press(QStringLiteral("Re-trace"));
    // Re-trace passes "facetor" as the mode argument for the "Vurur Arizu" entry.
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"facetor"});
    EXPECT_FALSE(vm.pendingModeSwitch());
    EXPECT_EQ(window->modeSwitchAlert(), nullptr);
    // With forwardCalls on, the re-trace either sits in the queue or is already running. Either
    // counts.
    const bool traced = !vm.pendingQueue().empty() || vm.isRunning();
    EXPECT_TRUE(traced);
    // Without a mode, the alert title falls back to the generic "Re-trace image?".
    EXPECT_EQ(modeSwitchAlertTitle(std::nullopt), QStringLiteral("Re-trace image?"));
}

// ---- the toolbar and the export menu ----

std::vector<bool> entries(const ExportMenuState& state) {
    // Copies the enabled flags into a vector so they can be compared with each case's list.
    return std::vector<bool>(state.entryEnabled.begin(), state.entryEnabled.end());
}

TEST_F(MainWindow, AnEmptyHistoryDisablesExportCopyAndRegionAndLeavesTheRestOn) {
    showWindow();
    MainToolbar* bar = window->toolbar();
    EXPECT_FALSE(bar->exportButton()->isEnabled());
    EXPECT_FALSE(bar->copyForFigmaButton()->isEnabled());
    // A disabled Copy for Figma is also dimmed to 0.55 opacity.
    auto* dimming = qobject_cast<QGraphicsOpacityEffect*>(bar->copyForFigmaButton()->graphicsEffect());
    ASSERT_NE(dimming, nullptr);
    EXPECT_DOUBLE_EQ(dimming->opacity(), 0.55);
    EXPECT_FALSE(bar->regionToggle()->isEnabled());
    // Each pointer is cast to QWidget* so the initializer list has one element type.
    for (QWidget* on :
         {static_cast<QWidget*>(bar->openButton()), static_cast<QWidget*>(bar->captureButton()),
          static_cast<QWidget*>(bar->modePicker()), static_cast<QWidget*>(bar->displayModePicker()),
          static_cast<QWidget*>(bar->inspectorToggle())})
        EXPECT_TRUE(on->isEnabled()) << on->accessibleName().toStdString();
    EXPECT_EQ(
        bar->modePicker()->toolTip(),
        QStringLiteral(
            "Auto (smart model/Pixel router), Fast (single pass), Accurate (best of 3), or Vurur Arizu"));
    bar->openButton()->click();
    bar->captureButton()->click();
    // Open and capture each make exactly one call, even with an empty history.
    EXPECT_EQ(vm.count("openFilesDialog"), 1u);
    EXPECT_EQ(vm.count("captureScreenRegion"), 1u);
}

TEST_F(MainWindow, TheExportEntriesFollowTheSelectedCandidateNeverARunningTracesPartialSVG) {
    struct Case {
        const char* name;
        std::function<void(StudioViewState&)> state;
        bool menu;
        std::vector<bool> entries;
    };
    const SessionItem withTimelapse = finishedResult("t.png", true);
    const SessionItem withoutTimelapse = finishedResult("n.png");
    const SessionItem tracing = sessionTitled("live.png");
    // The entries follow the menu's non-separator order, so index 6 is Save Timelapse GIF, the
    // only entry that differs between the first two cases.
    const std::vector<Case> cases{
        {"a result with a timelapse",
         [&](StudioViewState& s) {
             s.sessions = {withTimelapse};
             s.selectedSessionID = withTimelapse.id;
         },
         true,
         {true, true, true, true, true, true, true, true}},
        {"a result without one",
         [&](StudioViewState& s) {
             s.sessions = {withoutTimelapse};
             s.selectedSessionID = withoutTimelapse.id;
         },
         true,
         {true, true, true, true, true, true, false, true}},
        {"a running trace's partial SVG",
         [&](StudioViewState& s) {
             s.sessions = {tracing};
             s.selectedSessionID = tracing.id;
             s.isRunning = true;
             s.activeSessionID = tracing.id;
             // With a running trace showing a partial SVG, the menu itself stays enabled but every
             // entry is disabled.
             s.livePartialSVG = "<svg><path d='M0 0'/></svg>";
         },
         true,
         {false, false, false, false, false, false, false, false}},
    };
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vm.script([&](StudioViewState& s) {
            // Each case starts from a fresh state, so nothing carries over from the previous one.
            s = StudioViewState{};
            c.state(s);
        });
        const ExportMenuState state = exportMenuState(vm);
        EXPECT_EQ(state.menuEnabled, c.menu);
        EXPECT_EQ(entries(state), c.entries);
        // The Copy for Figma button follows the first entry, Save SVG.
        EXPECT_EQ(window->toolbar()->copyForFigmaButton()->isEnabled(), c.entries[0]);
        std::vector<bool> shown;
        // The toolbar's live menu must match the computed state, separators skipped.
        for (QAction* action : window->toolbar()->exportMenu()->actions())
            if (!action->isSeparator())
                shown.push_back(action->isEnabled());
        EXPECT_EQ(shown, c.entries);
    }
    // These checks see the last case's state. The partial SVG is displayed, and the mode picker
    // and region tool are disabled while the trace runs.
    EXPECT_TRUE(vm.displayedSVGText().has_value());  // the partial SVG is shown, yet not exportable
    EXPECT_FALSE(window->toolbar()->modePicker()->isEnabled());
    EXPECT_FALSE(window->toolbar()->regionToggle()->isEnabled());
}

TEST_F(MainWindow, TheExportMenuCallsItsOperationsInOrder) {
    testing::showSessions(vm, {finishedResult("t.png", true)});
    showWindow();
    QStringList titles;
    std::vector<std::string> operations;
    for (QAction* action : window->toolbar()->exportMenu()->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->isSeparator())
            continue;
        vm.calls.clear();
        action->trigger();
        // Each entry makes exactly one call. Save PNG passes the scale "2", matching its @2x
        // title.
        ASSERT_EQ(vm.calls.size(), 1u);
        operations.push_back(vm.calls.front().operation);
        if (operations.back() == "savePNGFile") {
            EXPECT_EQ(vm.calls.front().arguments, std::vector<std::string>{"2"});
        }
    }
    EXPECT_EQ(titles, (QStringList{"Save SVG\u2026", "Save PNG @2x\u2026", "Save Vector PDF\u2026", "-",
                                   "Save DXF (Laser/CAD)\u2026", "Save EPS (Print)\u2026",
                                   "Save Color Separations (.zip)\u2026", "-", "Save Timelapse GIF\u2026",
                                   "Batch Export All SVGs\u2026"}));
    EXPECT_EQ(operations, (std::vector<std::string>{"saveSVGFile", "savePNGFile", "savePDFFile",
                                                    "saveDXFFile", "saveEPSFile", "saveSeparationsZIP",
                                                    "saveTimelapseGIF", "exportAllSVGsToFolder"}));
}

TEST_F(MainWindow, EnteringTheCodeViewMakesTheCodeOnceAndTheRegionToolRestsThere) {
    testing::showSessions(vm, {finishedResult("t.png")});
    showWindow();
    EXPECT_TRUE(window->toolbar()->regionToggle()->isEnabled());
    window->toolbar()->displayModePicker()->segmentButton(QStringLiteral("code"))->click();
    EXPECT_EQ(vm.canvasMode(), CanvasDisplayMode::code);
    // Entering the code view asks for the code preview once. Going back to vector does not ask
    // again, and the region tool is disabled only while the code view is shown.
    EXPECT_EQ(vm.count("refreshCodePreview"), 1u);
    EXPECT_FALSE(window->toolbar()->regionToggle()->isEnabled());
    window->toolbar()->displayModePicker()->segmentButton(QStringLiteral("vector"))->click();
    EXPECT_EQ(vm.count("refreshCodePreview"), 1u);
    window->toolbar()->regionToggle()->click();
    // Back in vector mode the region tool works again and switches region selection on.
    EXPECT_EQ(vm.lastArguments("setRegionSelectMode"), std::vector<std::string>{"true"});
}

}  // namespace
}  // namespace qv::app
