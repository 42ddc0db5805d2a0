// The main window on a real X server at its default 1320 by 800, with the web canvas and results
// of the real engine (tracer mode): the screenshots under build/artifacts/studio/, each kept once
// the facts read off its pixels hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/canvas_stage_view.h"
#include "app/views/stage/stage_style.h"
#include "app/views/stage/tests/stage_screen_support.h"
#include "app/views/svg_web_canvas_view.h"
#include "app/views/testing/x_screen_capture.h"
#include "app/views/window/engine_status_footer.h"
#include "app/views/window/history_sidebar_view.h"
#include "app/views/window/main_toolbar.h"
#include "app/views/window/main_window_view.h"
#include "app/views/window/session_row_view.h"
#include "app/views/window/tests/drop_routing.h"

namespace qv::app {
namespace {

using testing::dropTargetAt;
using testing::RecordingStudioViewModel;

// The traced badge's gold field, as the canvas draws it.
const QColor kTracedGold(247, 181, 41);

// Reads the whole file in binary; if it cannot be opened, the iterators meet at once and the
// result is empty.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pixel of the window's capture that shows plain background beside a widget.
QColor backgroundBeside(const QImage& shot, const QWidget* widget, int dx) {
    // The widget's rectangle in window coordinates, which match the capture because the capture
    // covers exactly the window's geometry; the sample is dx pixels past its right edge, at mid
    // height.
    const QRect r = testing::rectInWindow(widget);
    return shot.pixelColor(r.right() + dx, r.center().y());
}

// Each test scripts the view model's state first and only then calls open(), so the window is
// built from that state.
class WindowScreenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sample image is needed both for the trace and for the thumbnails, so without it the
        // whole suite is skipped.
        if (!std::filesystem::exists(testing::fixturesFolder() / "sample_badge.png"))
            GTEST_SKIP() << "the samples are drawn with the command line's resource folder";
        trace = &testing::realBadgeTrace();
        // The sessions and canvasShowsTheTrace both depend on the trace having at least one
        // candidate.
        ASSERT_FALSE(trace->result.candidates.empty());
        // A ready engine, which the empty-window test expects the footer to show with its
        // success-coloured dot.
        vm.services().engine->setState(EngineState::ready(true, "q8", true));
    }
    // Placed at the screen origin and waited on until exposed; the size assertion matters because
    // every rectangle and pixel count below assumes the default 1320 by 800.
    void open() {
        window = std::make_unique<MainWindowView>(vm);
        window->move(0, 0);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(window->size(), QSize(1320, 800));
    }
    // The window as the X server shows it, popups and alerts over it included.
    QImage capture() const { return testing::captureScreen(window->geometry()); }
    // Recaptures until the fact holds or waitUntil gives up, then saves the last capture either
    // way. The failure is an EXPECT rather than an ASSERT, so the artifact is written and the test
    // goes on.
    QImage captureWhen(const std::string& name, const std::function<bool(const QImage&)>& fact) {
        QImage shot;
        const bool held = testing::waitUntil([&] {
            shot = capture();
            return fact(shot);
        });
        EXPECT_TRUE(held) << name << ": the capture never showed what it should";
        testing::saveArtifact(shot, name);
        return shot;
    }
    // A session built on the real trace result, whose source and thumbnail bytes are the sample
    // image, so the tile shows the real picture.
    SessionItem traced(const std::string& title) const {
        SessionItem session = testing::sessionOf(title, trace->result);
        session.sourceURL = session.originalSourceURL = testing::fixturesFolder() / "sample_badge.png";
        session.thumbnailData = fileBytes(session.sourceURL);
        return session;
    }
    // The canvas counts as drawn once more than 2000 pixels inside the stage lie within 30 of the
    // badge's gold.
    bool canvasShowsTheTrace(const QImage& shot) const {
        return testing::pixelsNear(shot, kTracedGold, 30, testing::rectInWindow(window->stage())) > 2000;
    }

    const testing::RealTrace* trace = nullptr;
    RecordingStudioViewModel vm;
    std::unique_ptr<MainWindowView> window;
};

// All three facts must hold in the same capture: the empty history is visible, the footer holds
// the success colour within 12, and the copy button holds no pixel within 30 of the accent.
TEST_F(WindowScreenshots, TheEmptyWindowShowsTheEmptyHistoryTheWarmEngineAndADimmedCopyButton) {
    open();
    HistorySidebarView* sidebar = window->sidebar();
    captureWhen("empty-window.png", [&](const QImage& shot) {
        const QRect footer = testing::rectInWindow(sidebar->footer());
        const QRect copy = testing::rectInWindow(window->toolbar()->copyForFigmaButton());
        return sidebar->emptyState()->isVisible() &&
               testing::anyPixelNear(shot, footer, WCAGStatusColors::successText(), 12) &&  // the warm dot
               !testing::anyPixelNear(shot, copy, accentColor(), 30);  // no prominent fill
    });
}

TEST_F(WindowScreenshots, TheHistoryShowsATracedAFailedAndAFlaggedRowWithTheChip) {
    SessionItem selected = traced("sample_badge.png");
    selected.needsQAReview = true;
    // Dropping the result and the candidate states, and keeping only the error, is what makes this
    // row's status failed.
    SessionItem failed = testing::sessionOf("unreadable.png", trace->result);
    failed.result.reset();
    failed.candidateStates.clear();
    failed.errorMessage = trace->unreadableError;
    SessionItem flagged = traced("flagged_logo_with_a_rather_long_name_for_the_row.png");
    flagged.mode = TraceMode::facetor;
    flagged.needsQAReview = true;
    vm.script([&](StudioViewState& s) {
        s.sessions = {selected, failed, flagged};
        s.selectedSessionID = selected.id;
    });
    open();
    HistorySidebarView* sidebar = window->sidebar();
    // rowFor gives null for an id the sidebar has no row for, which the assertion below checks.
    SessionRowView* selectedRow = sidebar->rowFor(selected.id);
    SessionRowView* failedRow = sidebar->rowFor(failed.id);
    SessionRowView* flaggedRow = sidebar->rowFor(flagged.id);
    ASSERT_TRUE(selectedRow && failedRow && flaggedRow);
    // Each row as tall as its tile with the one status line it shows.
    for (SessionRowView* row : sidebar->rows()) EXPECT_LE(row->height(), 48);
    ASSERT_TRUE(sidebar->qaChip()->isVisible());
    EXPECT_EQ(sidebar->qaChip()->text(), QStringLiteral("QA (3)"));

    // The canvas, both badges, the chip and the failed line must all show their colours in one and
    // the same capture.
    captureWhen("history.png", [&](const QImage& shot) {
        const QRect selectedBadge = testing::rectInWindow(selectedRow->qaBadge());
        const QRect flaggedBadge = testing::rectInWindow(flaggedRow->qaBadge());
        // The failed line: its glyph and word in the error colour.
        const QRect failedLine = testing::rectInWindow(failedRow->failedLabel()->parentWidget());
        const QRect chip = testing::rectInWindow(sidebar->qaChip());
        // The badges' fills are translucent: composed over what lies beside them.
        const QColor onSelection =
            testing::composed(Qt::black, WCAGStatusColors::selectedBadgeFill().alphaF(),
                              backgroundBeside(shot, selectedRow->qaBadge(), 3));
        // Each badge's expected colour is its fill at the fill's alpha, composed over the
        // background sampled a few pixels to the badge's right in the same shot; the chip is
        // sampled two pixels away rather than three.
        const QColor warning = WCAGStatusColors::warningFill();
        const QColor onRow =
            testing::composed(warning, warning.alphaF(), backgroundBeside(shot, flaggedRow->qaBadge(), 3));
        const QColor onHeader =
            testing::composed(warning, warning.alphaF(), backgroundBeside(shot, sidebar->qaChip(), 2));
        // The fills allow a tolerance of 10 and the error text one of 40.
        return canvasShowsTheTrace(shot) && testing::anyPixelNear(shot, selectedBadge, onSelection, 10) &&
               testing::anyPixelNear(shot, flaggedBadge, onRow, 10) &&
               testing::anyPixelNear(shot, chip, onHeader, 10) &&
               testing::anyPixelNear(shot, failedLine, WCAGStatusColors::errorText(), 40);
    });

    // A drop over the web canvas comes to the window: nothing in the canvas takes drops itself.
    auto* canvas = window->stage()->findChild<SVGWebCanvasView*>();
    ASSERT_NE(canvas, nullptr);
    // The canvas centre, mapped into window coordinates; dropTargetAt must name the window itself
    // as the widget that receives a drop there.
    const QPoint overCanvas = canvas->mapTo(window.get(), canvas->rect().center());
    EXPECT_EQ(dropTargetAt(window.get(), overCanvas), window.get());
}

TEST_F(WindowScreenshots, TheExportMenuOpensWithTheTimelapseEntryDisabledForAResultWithoutOne) {
    SessionItem session = traced("sample_badge.png");
    // The result has no timelapse, which should disable only the timelapse entry.
    session.result->hasTimelapse = false;
    vm.script([&](StudioViewState& s) {
        s.sessions = {session};
        s.selectedSessionID = session.id;
    });
    open();
    // Waits until the trace is drawn before opening the menu, so the capture shows the finished
    // canvas behind it.
    ASSERT_TRUE(testing::waitUntil([&] { return canvasShowsTheTrace(capture()); }));
    QToolButton* button = window->toolbar()->exportButton();
    QMenu* menu = window->toolbar()->exportMenu();
    ASSERT_TRUE(button->isEnabled());
    // Opened below the button, its right edge on the button's, so the whole menu is in the capture.
    menu->popup(button->mapToGlobal(QPoint(button->width() - menu->sizeHint().width(), button->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* svg = nullptr;
    QAction* timelapse = nullptr;
    // Entries are matched by the start of their text, and a missing one fails the assertion below.
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("Save SVG")))
            svg = action;
        if (action->text().startsWith(QStringLiteral("Save Timelapse")))
            timelapse = action;
    }
    ASSERT_TRUE(svg && timelapse);
    EXPECT_TRUE(svg->isEnabled());
    EXPECT_FALSE(timelapse->isEnabled());
    // mapTo(menu, 0,0) is the origin, so this is the menu's position minus the window's: the
    // menu's top left in capture coordinates.
    const QPoint menuOrigin = menu->mapTo(menu, QPoint(0, 0)) + menu->pos() - window->pos();
    const QRect svgRow = menu->actionGeometry(svg).translated(menuOrigin);
    const QRect timelapseRow = menu->actionGeometry(timelapse).translated(menuOrigin);
    // The text colour of an active, enabled entry, which pixelsNear compares against with a
    // tolerance of 40.
    const QColor enabledText = menu->palette().color(QPalette::Active, QPalette::Text);
    // Besides the two entries, a band two entry heights above the timelapse entry must also hold
    // more than ten pixels of that colour.
    captureWhen("export-menu.png", [&](const QImage& shot) {
        // Enabled entries in the menu's text colour; the disabled one has none of it.
        return testing::pixelsNear(shot, enabledText, 40, svgRow) > 10 &&
               testing::pixelsNear(shot, enabledText, 40, timelapseRow) == 0 &&
               testing::pixelsNear(shot, enabledText, 40,
                                   timelapseRow.translated(0, -2 * timelapseRow.height())) > 10;
    });
    // Closed so the popup does not outlive the test.
    menu->close();
}

TEST_F(WindowScreenshots, TheModeSwitchAlertStandsOverTheWindow) {
    SessionItem session = traced("sample_badge.png");
    session.mode = TraceMode::accurate;
    session.candidateStates.begin()->second.hiddenLayers.insert("layer-1");
    vm.script([&](StudioViewState& s) {
        s.sessions = {session};
        s.selectedSessionID = session.id;
        s.selectedMode = TraceMode::accurate;
    });
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return canvasShowsTheTrace(capture()); }));
    // Setting a pending mode switch once the window is up is what raises the alert.
    vm.script([](StudioViewState& s) { s.pendingModeSwitch = TraceMode::facetor; });
    QMessageBox* alert = window->modeSwitchAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->text(), QStringLiteral("Re-trace in Vurur Arizu mode?"));
    captureWhen("mode-switch-alert.png", [&](const QImage& shot) {
        // The alert's geometry in capture coordinates; the fact stays false until the alert lies
        // wholly inside the window.
        const QRect inWindow = alert->geometry().translated(-window->pos());
        if (!window->geometry().contains(alert->geometry()))
            return false;
        // The alert's own plain background over the canvas, and its buttons drawn on it.
        const QColor face = alert->palette().color(QPalette::Window);
        QPushButton* retrace = nullptr;
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == QStringLiteral("Re-trace"))
                retrace = qobject_cast<QPushButton*>(b);
        // At least a third of the alert's area must be within 3 of its window colour, and none of
        // the canvas gold may show through it.
        return retrace != nullptr &&
               testing::pixelsNear(shot, face, 3, inWindow) > inWindow.width() * inWindow.height() / 3 &&
               testing::pixelsNear(shot, kTracedGold, 30, inWindow) == 0;
    });
    // Clicking Cancel must reach the view model exactly once, as a cancelPendingModeSwitch call.
    for (QAbstractButton* b : alert->buttons())
        if (b->text() == QStringLiteral("Cancel"))
            b->click();
    EXPECT_EQ(vm.count("cancelPendingModeSwitch"), 1u);
}

}  // namespace
}  // namespace qv::app
