// The main window's menus on a recording view model: the tables' order, titles, shortcuts and
// enabled states, the exclusive view toggles, and Ctrl+Z in a text field.
#include "app/shell/studio_menu_commands.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// One finished result with a single candidate named facetor (a 40×30 rectangle), applied in
// facetor mode. This is the state that turns the result commands on.
SessionItem tracedSession() {
    CompleteResultDTO result;
    result.winnerName = "facetor";
    result.origWidth = 40;
    result.origHeight = 30;
    CandidateDTO candidate;
    candidate.name = "facetor";
    candidate.svgText = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 30'><rect width='40' height='30'/></svg>";
    candidate.metrics.ssim = 0.99;
    result.candidates = {candidate};
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = "logo";
    session.applyResult(result, TraceMode::facetor, false);
    return session;
}

// A session with only an id and a title and no result, like an image still waiting in the queue.
SessionItem queuedSession() {
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = "queued";
    return session;
}

// Menus installed on a plain QMainWindow over a recording view model. broughtForward counts the
// calls of the bring-forward callback.
class StudioMenus : public ::testing::Test {
  protected:
    StudioMenus() {
        menus.install(*window.menuBar());
        window.resize(600, 400);
    }
    // Matches a top-level title with the '&' mnemonic markers removed. Returns nullptr when
    // nothing matches, and the callers dereference the result unchecked.
    QMenu* menu(const QString& title) {
        for (QAction* entry : window.menuBar()->actions())
            if (entry->text().remove(QLatin1Char('&')) == title)
                return entry->menu();
        return nullptr;
    }
    QAction* action(const QString& menuTitle, const QString& title) {
        for (QAction* entry : menu(menuTitle)->actions())
            if (entry->text() == title)
                return entry;
        ADD_FAILURE() << "no " << title.toStdString() << " in " << menuTitle.toStdString();
        static QAction none;
        return &none;
    }
    // Each entry's title, shortcut and whether it is enabled; separators as "-".
    std::vector<std::string> table(const QString& menuTitle) {
        std::vector<std::string> rows;
        for (QAction* entry : menu(menuTitle)->actions()) {
            if (entry->isSeparator()) {
                rows.push_back("-");
                continue;
            }
            std::string row = entry->text().toStdString();
            if (!entry->shortcut().isEmpty())
                row += " | " + entry->shortcut().toString().toStdString();
            rows.push_back(row + (entry->isEnabled() ? "" : " | off"));
        }
        return rows;
    }
    // The titles of every checked entry in the Canvas menu, in menu order.
    std::vector<QString> checkedViews() {
        std::vector<QString> checked;
        for (QAction* entry : menu(QStringLiteral("Canvas"))->actions())
            if (entry->isChecked())
                checked.push_back(entry->text());
        return checked;
    }

    RecordingStudioViewModel vm;
    QMainWindow window;
    int broughtForward = 0;
    // Declared last, so vm and broughtForward exist before the commands capture them.
    StudioMenuCommands menus{vm, [this] { ++broughtForward; }};
};

TEST_F(StudioMenus, WithAnEmptyHistoryEverythingButTheResultCommandsIsOn) {
    // Three top-level menus: File, Edit and Canvas.
    EXPECT_EQ(window.menuBar()->actions().size(), 3);
    // With no session, only Save, the two exports, Copy for Figma and the two re-traces are off.
    EXPECT_EQ(table(QStringLiteral("File")),
              (std::vector<std::string>{"Open Image or Folder\u2026 | Ctrl+O", "Open Batch Folder\u2026 | Ctrl+Shift+O",
                                        "Capture Screen\u2026 | Ctrl+Alt+4", "-", "Save SVG\u2026 | Ctrl+S | off",
                                        "Export DXF (Laser/CAD)\u2026 | off",
                                        "Export Color Separations (.zip)\u2026 | off", "-", "Quit | Ctrl+Q"}));
    EXPECT_EQ(table(QStringLiteral("Edit")),
              (std::vector<std::string>{"Undo | Ctrl+Z", "Redo | Ctrl+Shift+Z", "-", "Cut | Ctrl+X", "Copy | Ctrl+C",
                                        "Paste | Ctrl+V", "Select All | Ctrl+A", "-",
                                        "Paste Image to Trace | Ctrl+Shift+V", "Copy for Figma | Ctrl+Shift+C | off",
                                        "-", "Settings\u2026 | Ctrl+,"}));
    EXPECT_EQ(table(QStringLiteral("Canvas")),
              (std::vector<std::string>{"Vector View | Ctrl+1", "Split Wipe View | Ctrl+2",
                                        "4\u00d7 Diff Heatmap | Ctrl+3", "Code View | Ctrl+4", "-",
                                        "Hide Inspector | Ctrl+Alt+I", "Cycle Canvas Backdrop | Ctrl+B",
                                        "Re-trace Current Image | Ctrl+R | off",
                                        "Region Re-trace Tool | Ctrl+Shift+R | off", "-", "Zoom In | Ctrl+=",
                                        "Zoom Out | Ctrl+-", "Zoom to Fit | Ctrl+0"}));
}

TEST_F(StudioMenus, HelpTextsNameTheCtrlForms) {
    // A tooltip is the title followed by the shortcut in parentheses.
    EXPECT_EQ(action(QStringLiteral("File"), QStringLiteral("Capture Screen\u2026"))->toolTip(),
              QStringLiteral("Capture Screen\u2026 (Ctrl+Alt+4)"));
    EXPECT_EQ(action(QStringLiteral("Canvas"), QStringLiteral("Region Re-trace Tool"))->toolTip(),
              QStringLiteral("Region Re-trace Tool (Ctrl+Shift+R)"));
    EXPECT_EQ(action(QStringLiteral("Canvas"), QStringLiteral("Zoom In"))->toolTip(), QStringLiteral("Zoom In (Ctrl+=)"));
}

TEST_F(StudioMenus, AFinishedCandidateTurnsTheResultCommandsOnAndATraceTurnsTheRetracesOff) {
    // A single finished session is enough to turn all six result-dependent commands on.
    vm.script([](StudioViewState& s) { s.sessions = {tracedSession()}; });
    for (const auto& [menuTitle, title] : std::vector<std::pair<QString, QString>>{
             {"File", "Save SVG\u2026"},
             {"File", "Export DXF (Laser/CAD)\u2026"},
             {"File", "Export Color Separations (.zip)\u2026"},
             {"Edit", "Copy for Figma"},
             {"Canvas", "Re-trace Current Image"},
             {"Canvas", "Region Re-trace Tool"}})
        EXPECT_TRUE(action(menuTitle, title)->isEnabled()) << title.toStdString();

    // A new trace of the same session: its old result is still saved and copied, but nothing is
    // re-traced meanwhile.
    const QUuid id = vm.sessions().front().id;
    // The same session starts a new run with a live partial drawing.
    vm.script([&](StudioViewState& s) {
        s.isRunning = true;
        s.activeSessionID = id;
        s.livePartialSVG = "<svg xmlns='http://www.w3.org/2000/svg'><path d='M0 0'/>";
    });
    EXPECT_TRUE(action(QStringLiteral("File"), QStringLiteral("Save SVG\u2026"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Canvas"), QStringLiteral("Re-trace Current Image"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Canvas"), QStringLiteral("Region Re-trace Tool"))->isEnabled());
}

// A queued session in its first run shows a partial drawing but has no result yet.
TEST_F(StudioMenus, APartialDrawingIsNothingToSaveExportOrCopy) {
    const SessionItem first = queuedSession();
    vm.script([&](StudioViewState& s) {
        s.sessions = {first};
        s.isRunning = true;
        s.activeSessionID = first.id;
        s.livePartialSVG = "<svg xmlns='http://www.w3.org/2000/svg'><path d='M0 0'/>";
    });
    // Something is displayed, so the disabled commands below show that they depend on a finished
    // result rather than on the canvas.
    ASSERT_TRUE(vm.displayedSVGText().has_value());
    for (const auto& [menuTitle, title] : std::vector<std::pair<QString, QString>>{
             {"File", "Save SVG\u2026"},
             {"File", "Export DXF (Laser/CAD)\u2026"},
             {"File", "Export Color Separations (.zip)\u2026"},
             {"Edit", "Copy for Figma"}})
        EXPECT_FALSE(action(menuTitle, title)->isEnabled()) << title.toStdString();
}

TEST_F(StudioMenus, CtrlOneTwiceKeepsOneCheckAndOnlyCodeViewRefreshesTheCode) {
    window.show();
    // Shortcuts only reach the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(checkedViews(), std::vector<QString>{QStringLiteral("Vector View")});
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    // Pressing Ctrl+1 on the already chosen view keeps it checked instead of unchecking it.
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(checkedViews(), std::vector<QString>{QStringLiteral("Vector View")});
    EXPECT_EQ(vm.canvasMode(), CanvasDisplayMode::vector);

    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(checkedViews(), std::vector<QString>{QStringLiteral("4\u00d7 Diff Heatmap")});
    // Switching to the heatmap does not ask for a code refresh.
    EXPECT_EQ(vm.count("refreshCodePreview"), 0u);
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(checkedViews(), std::vector<QString>{QStringLiteral("Code View")});
    EXPECT_EQ(vm.canvasMode(), CanvasDisplayMode::code);
    // Two presses of Ctrl+4 refresh once: only the switch into Code View refreshes, not choosing
    // it again.
    EXPECT_EQ(vm.count("refreshCodePreview"), 1u);
}

TEST_F(StudioMenus, CtrlZInAFocusedFieldUndoesOnlyTheTyping) {
    // The window takes ownership of the field through setCentralWidget.
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("#ff0000"));
    // The focused field's own undo removes the whole typed text, and the view model's undo is not
    // called.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(vm.count("undoActiveEdits"), 0u);

    // Away from the field the same keys undo the artwork's edits.
    field->clearFocus();
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(vm.count("undoActiveEdits"), 1u);
}

TEST_F(StudioMenus, CommandsThatAddWorkBringTheWindowForwardFirst) {
    // Each of these three commands calls the bring-forward callback once, before reaching the view
    // model.
    action(QStringLiteral("File"), QStringLiteral("Open Image or Folder\u2026"))->trigger();
    action(QStringLiteral("Edit"), QStringLiteral("Paste Image to Trace"))->trigger();
    action(QStringLiteral("File"), QStringLiteral("Capture Screen\u2026"))->trigger();
    EXPECT_EQ(broughtForward, 3);
    EXPECT_EQ(vm.count("openFilesDialog") + vm.count("pasteFromClipboard") + vm.count("captureScreenRegion"), 3u);
    // The backdrop cycle adds no work, so the count stays at 3.
    action(QStringLiteral("Canvas"), QStringLiteral("Cycle Canvas Backdrop"))->trigger();
    EXPECT_EQ(broughtForward, 3);
}

TEST_F(StudioMenus, TitlesFollowTheInspectorAndTheRegionTool) {
    // After hiding, the same entry is found under the title "Show Inspector".
    action(QStringLiteral("Canvas"), QStringLiteral("Hide Inspector"))->trigger();
    EXPECT_FALSE(vm.showInspector());
    action(QStringLiteral("Canvas"), QStringLiteral("Show Inspector"))->trigger();
    EXPECT_TRUE(vm.showInspector());

    // With region selection on, the tool entry is titled "Exit Region Re-trace Tool" and passes
    // false. The re-trace passes the selected mode, "fast".
    vm.script([](StudioViewState& s) {
        s.sessions = {tracedSession()};
        s.regionSelectMode = true;
        s.selectedMode = TraceMode::fast;
    });
    action(QStringLiteral("Canvas"), QStringLiteral("Exit Region Re-trace Tool"))->trigger();
    EXPECT_EQ(vm.lastArguments("setRegionSelectMode"), std::vector<std::string>{"false"});
    action(QStringLiteral("Canvas"), QStringLiteral("Re-trace Current Image"))->trigger();
    EXPECT_EQ(vm.lastArguments("retraceCurrentSession"), std::vector<std::string>{"fast"});
}

}  // namespace
}  // namespace qv::app
