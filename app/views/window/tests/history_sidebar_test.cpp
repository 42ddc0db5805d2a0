// The history sidebar: when removal asks and what it says, the header, the QA chip and the batch
// export button, the status row, the list's selection, the Delete key and the row's menu.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "app/views/window/engine_status_footer.h"
#include "app/views/window/history_sidebar_view.h"
#include "app/views/window/session_row_view.h"

namespace qv::app {
namespace {

using testing::candidateNamed;
using testing::finishedSession;
using testing::RecordingStudioViewModel;
using testing::resultOf;
using testing::sessionTitled;

// A finished session with one "greedy" candidate scoring 0.97. With edited set, the first
// candidate state hides "layer-1", and the removal test treats that as manual work that would be
// lost.
SessionItem finishedEntry(const std::string& title, bool edited = false) {
    SessionItem session = finishedSession(title, resultOf({candidateNamed("greedy", 0.97)}, "greedy"));
    if (edited)
        session.candidateStates.begin()->second.hiddenLayers.insert("layer-1");
    return session;
}

// A session id in the same form the recording view model logs as the first deleteSession argument:
// no braces.
std::string id(const SessionItem& session) {
    return session.id.toString(QUuid::WithoutBraces).toStdString();
}

class HistorySidebar : public ::testing::Test {
  protected:
    // Replaces the whole session list in one script call and lets a caller change other state in
    // that same call. The assertions right after each call rely on the script taking effect before
    // it returns, because the lambda captures the parameters by reference.
    void show(std::vector<SessionItem> sessions, const std::function<void(StudioViewState&)>& more = {}) {
        vm.script([&](StudioViewState& s) {
            s.sessions = std::move(sessions);
            if (more)
                more(s);
        });
    }
    // Marks the given session as the one being traced, which decides the wording of the removal
    // confirmation.
    void running(const SessionItem& session) {
        vm.script([&](StudioViewState& s) {
            s.isRunning = true;
            s.activeSessionID = session.id;
        });
    }

    // The view model is declared before the sidebar, which takes it by reference in its
    // initializer.
    RecordingStudioViewModel vm;
    HistorySidebarView sidebar{vm};
};

// Three cases: a plain finished session, one with a hidden layer, and the running one. Only the
// last two must produce a confirmation.
TEST_F(HistorySidebar, RemovalAsksOnlyWhenWorkWouldBeLost) {
    const SessionItem plain = finishedEntry("plain.png");
    const SessionItem edited = finishedEntry("edited.png", true);
    const SessionItem traced = sessionTitled("traced.png");
    show({plain, edited, traced});
    // From here on "traced.png" is the active trace, so only that session counts as running.
    running(traced);

    // A finished session without edits goes at once, while another is traced.
    sidebar.requestDelete(plain);
    // The plain session is deleted straight away. The second argument "true" appears on every
    // deleteSession call in this file, including the confirmed removal below.
    EXPECT_EQ(vm.lastArguments("deleteSession"), (std::vector<std::string>{id(plain), "true"}));
    // No confirmation dialog is created for a delete that loses nothing.
    EXPECT_EQ(sidebar.removalConfirmation(), nullptr);

    // A session that must ask first, paired with the informative text its dialog must carry.
    struct Asked {
        SessionItem session;
        QString message;
    };
    // Edits and an active trace each have their own message. The running case further down shows
    // which message wins when a session has both.
    const std::vector<Asked> asking{
        {edited, "This removes the trace and its manual edits from your History list."},
        {traced, "This stops the active trace and removes it from your History list."},
    };
    for (const Asked& a : asking) {
        SCOPED_TRACE(a.session.title);
        // Calls are cleared on each pass, so the zero count below checks only this pass's Cancel.
        vm.calls.clear();
        sidebar.requestDelete(a.session);
        QMessageBox* alert = sidebar.removalConfirmation();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(),
                  QStringLiteral("Remove \"%1\"?").arg(QString::fromStdString(a.session.title)));
        EXPECT_EQ(alert->informativeText(), a.message);
        // While the dialog is open, the sidebar holds the session as pending deletion.
        ASSERT_TRUE(sidebar.sessionPendingDelete());
        // Cancel keeps the session.
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
        // Cancel makes no deleteSession call and clears the pending session.
        EXPECT_EQ(vm.count("deleteSession"), 0u);
        EXPECT_FALSE(sidebar.sessionPendingDelete());
    }

    // A traced session with edits speaks of stopping the trace; Remove deletes it with undo.
    running(edited);
    sidebar.requestDelete(edited);
    QMessageBox* alert = sidebar.removalConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("This stops the active trace and removes it from your History list."));
    for (QAbstractButton* button : alert->buttons())
        if (button->text() == QStringLiteral("Remove"))
            button->click();
    // Remove on the dialog issues the same deleteSession call as an immediate delete and clears
    // the pending session.
    EXPECT_EQ(vm.lastArguments("deleteSession"), (std::vector<std::string>{id(edited), "true"}));
    EXPECT_FALSE(sidebar.sessionPendingDelete());
}

// With no session selected, Delete on the list does nothing.
TEST_F(HistorySidebar, TheDeleteKeyRemovesTheSelectedSessionAndNothingWithoutOne) {
    sidebar.show();
    QTest::keyClick(sidebar.list(), Qt::Key_Delete);
    EXPECT_EQ(vm.count("deleteSession"), 0u);

    const SessionItem plain = finishedEntry("plain.png");
    show({plain}, [&](StudioViewState& s) { s.selectedSessionID = plain.id; });
    // The list gets focus before the second key press, after the script has set the selection.
    sidebar.list()->setFocus();
    QTest::keyClick(sidebar.list(), Qt::Key_Delete);
    EXPECT_EQ(vm.lastArguments("deleteSession"), (std::vector<std::string>{id(plain), "true"}));
}

// With no sessions at all, only the empty state shows.
TEST_F(HistorySidebar, TheHeaderCountsEverySessionAndTheChipAndBatchButtonFollowTheHistory) {
    sidebar.show();
    EXPECT_TRUE(sidebar.emptyState()->isVisible());

    SessionItem queued = sessionTitled("queued.png");
    show({queued});
    EXPECT_FALSE(sidebar.emptyState()->isVisible());
    // A single session leaves the header as plain "History". With two sessions it becomes "History
    // (2)", so the count appears only from two sessions on.
    EXPECT_EQ(sidebar.headerTitle()->text(), QStringLiteral("History"));
    // The queued session is neither flagged nor finished, so the QA chip and the batch export
    // button both stay hidden.
    EXPECT_FALSE(sidebar.qaChip()->isVisible());
    EXPECT_FALSE(sidebar.batchExportButton()->isVisible());

    SessionItem flagged = finishedEntry("flagged.png");
    flagged.needsQAReview = true;
    show({queued, flagged});
    EXPECT_EQ(sidebar.headerTitle()->text(), QStringLiteral("History (2)"));
    // The chip counts only flagged sessions: one of the two here.
    EXPECT_EQ(sidebar.qaChip()->text(), QStringLiteral("QA (1)"));
    EXPECT_EQ(sidebar.qaChip()->accessibleName(), QStringLiteral("Filter sessions needing QA review"));
    ASSERT_TRUE(sidebar.batchExportButton()->isVisible());
    EXPECT_EQ(sidebar.batchExportButton()->accessibleName(),
              QStringLiteral("Batch export all completed SVGs"));
    EXPECT_EQ(sidebar.batchExportButton()->toolTip(),
              QStringLiteral("Batch Export All Completed SVGs\u2026"));
    sidebar.batchExportButton()->click();
    // Clicking the batch button makes one exportAllSVGsToFolder call.
    EXPECT_EQ(vm.count("exportAllSVGsToFolder"), 1u);

    // The filter hides the queued row, the count still names both.
    sidebar.qaChip()->click();
    // The chip toggles the filter to needsQA and then offers the way back, with the text "All" and
    // a matching accessible name.
    EXPECT_EQ(vm.historyFilter(), HistoryFilter::needsQA);
    EXPECT_EQ(sidebar.rows().size(), 1u);
    EXPECT_EQ(sidebar.headerTitle()->text(), QStringLiteral("History (2)"));
    EXPECT_EQ(sidebar.qaChip()->text(), QStringLiteral("All"));
    EXPECT_EQ(sidebar.qaChip()->accessibleName(), QStringLiteral("Show all traces"));

    // Nothing left to review under the filter: the chip stays, the filtered empty state shows.
    show({queued}, [](StudioViewState& s) { s.historyFilter = HistoryFilter::needsQA; });
    EXPECT_TRUE(sidebar.qaChip()->isVisible());
    EXPECT_TRUE(sidebar.filteredEmptyState()->isVisible());
    EXPECT_FALSE(sidebar.list()->isVisible());
    QPushButton* showAll = nullptr;
    // The filtered empty state's button is found among its children by its text.
    for (QPushButton* button : sidebar.filteredEmptyState()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Show All Traces"))
            showAll = button;
    ASSERT_NE(showAll, nullptr);
    showAll->click();
    EXPECT_EQ(vm.historyFilter(), HistoryFilter::all);
    // After Show All Traces resets the filter, nothing is flagged, so the chip hides again.
    EXPECT_FALSE(sidebar.qaChip()->isVisible());
}

// Without a queue or a watch, the status row is hidden.
TEST_F(HistorySidebar, TheStatusRowTellsTheQueueOrTheWatchAndStopsTheWatch) {
    sidebar.show();
    EXPECT_FALSE(sidebar.statusRow()->isVisible());
    const SessionItem a = sessionTitled("a.png"), b = sessionTitled("b.png"), c = sessionTitled("c.png");
    show({a, b, c}, [&](StudioViewState& s) {
        for (const SessionItem& item : s.sessions)
            s.pendingQueue.push_back({item.id, "/x.png", TraceMode::automatic});
    });
    ASSERT_TRUE(sidebar.statusRow()->isVisible());
    EXPECT_EQ(sidebar.statusText()->text(), QStringLiteral("3 queued"));
    // A queue alone has no Stop button. That button belongs to the watch.
    EXPECT_FALSE(sidebar.stopButton()->isVisible());

    show({}, [](StudioViewState& s) { s.pendingQueue.clear(); });
    // The fake folder watcher is started and then handed two paths, so the row reads "Watching · 2
    // seen".
    vm.services().folderWatcher->start("/watched", true, std::nullopt, false, [](const auto&) {});
    vm.services().folderWatcher->deliver({"/watched/1.png", "/watched/2.png"});
    ASSERT_TRUE(sidebar.statusRow()->isVisible());
    EXPECT_EQ(sidebar.statusText()->text(), QStringLiteral("Watching \u00b7 2 seen"));
    ASSERT_TRUE(sidebar.stopButton()->isVisible());
    // Stop ends the watch, shows an info toast and hides the row, since the queue is empty too.
    sidebar.stopButton()->click();
    EXPECT_FALSE(vm.folderWatcher().isWatching());
    EXPECT_EQ(vm.lastArguments("showToast"),
              (std::vector<std::string>{"Watch Folder stopped", "info", "none"}));
    EXPECT_FALSE(sidebar.statusRow()->isVisible());
}

TEST_F(HistorySidebar, ClickingARowSelectsItsSessionOnceAndTheSelectionMovesTheHighlight) {
    // The width is fixed so the row rectangles, and the click point taken from them, are stable.
    sidebar.resize(214, 600);
    sidebar.show();
    const SessionItem first = finishedEntry("first.png"), second = finishedEntry("second.png");
    show({first, second}, [&](StudioViewState& s) { s.selectedSessionID = first.id; });
    vm.calls.clear();
    QListWidget* list = sidebar.list();
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->isSelected());
    // The click goes to the viewport at the centre of the second item's rectangle, the way a real
    // mouse click would arrive.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(vm.selectedSessionID(), second.id);
    // A single click must produce exactly one selection-change call, not one from the list and
    // another from the view model's echo.
    EXPECT_EQ(vm.count("handleSelectedSessionChanged"), 1u);
    EXPECT_TRUE(list->item(1)->isSelected());

    // A selection set on the view model must move the list highlight without a click.
    vm.setSelectedSessionID(first.id);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    // The row's accessible text reads the title, the mode and the score, with 0.97 given as "97
    // percent match".
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("first.png, Auto mode, 97 percent match"));
}

TEST_F(HistorySidebar, EachRowIsAsTallAsTheOneStatusLineItShows) {
    SessionItem failed = sessionTitled("failed.png");
    failed.errorMessage = "no";
    show({finishedEntry("done.png"), failed, sessionTitled("queued.png")});
    // A second view is built after the state is set, so its rows exist before the list is first
    // shown. The fixture's own sidebar plays no part here.
    HistorySidebarView built(vm);  // rows made before the list is ever shown
    built.resize(214, 600);
    built.show();
    // Heights are read only after the window is exposed and laid out. Each row must fit within 48
    // pixels whether it shows done, error or queued.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&built));
    ASSERT_EQ(built.rows().size(), 3u);
    for (SessionRowView* row : built.rows()) EXPECT_LE(row->height(), 48) << row->titleText().toStdString();
}

TEST_F(HistorySidebar, TheFooterOpensTheModelSettingsAndRetriesTheEngine) {
    sidebar.show();
    // The sidebar's footer reads the view model's engine service, so an error there brings up
    // Retry.
    vm.services().engine->setState(EngineState::error("Native engine bridge failed: no port"));
    sidebar.footer()->statusButton()->click();
    // The footer's status button opens the settings on the "models" page.
    EXPECT_EQ(vm.lastArguments("openSettings"), std::vector<std::string>{"models"});
    ASSERT_TRUE(sidebar.footer()->retryButton()->isVisible());
    sidebar.footer()->retryButton()->click();
    EXPECT_EQ(vm.services().engine->restartCalls, 1);
}

// Two finished sessions first. Their row widgets are kept to compare by pointer.
TEST_F(HistorySidebar, RowsOfSessionsThatStayAreKeptWhenSessionsArriveOrLeave) {
    const SessionItem a = finishedEntry("a.png"), b = finishedEntry("b.png"), c = sessionTitled("c.png");
    show({a, b});
    SessionRowView* rowA = sidebar.rowFor(a.id);
    SessionRowView* rowB = sidebar.rowFor(b.id);
    // Inserting a new session at the front keeps both existing row widgets and adds a new first
    // row.
    show({c, a, b});
    EXPECT_EQ(sidebar.rowFor(a.id), rowA);
    EXPECT_EQ(sidebar.rowFor(b.id), rowB);
    ASSERT_NE(sidebar.rowFor(c.id), nullptr);
    EXPECT_EQ(sidebar.rows().front(), sidebar.rowFor(c.id));
    // Removing a session drops only its row and keeps the other widgets.
    show({c, b});
    EXPECT_EQ(sidebar.rowFor(a.id), nullptr);
    EXPECT_EQ(sidebar.rowFor(b.id), rowB);
    EXPECT_EQ(sidebar.rows().size(), 2u);
    // Any other change builds the list anew, in the new order.
    show({b, c});
    std::vector<QString> titles;
    for (SessionRowView* row : sidebar.rows()) titles.push_back(row->titleText());
    EXPECT_EQ(titles, (std::vector<QString>{"b.png", "c.png"}));
}

TEST_F(HistorySidebar, TheRowMenuRetracesInItsOrderRevealsTheOriginalAndRemoves) {
    SessionItem first = finishedEntry("first.png"), second = finishedEntry("second.png");
    second.originalSourceURL = "/pictures/second-original.png";
    show({first, second}, [&](StudioViewState& s) { s.selectedSessionID = first.id; });
    // The caller owns the returned menu, so a unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(sidebar.contextMenuFor(second));
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{"Re-trace Auto", "Re-trace Accurate", "Re-trace Fast", "Re-trace Vurur Arizu", "-",
                           "Reveal Original in File Manager", "Remove"}));
    // Every entry is enabled even though a different session is selected.
    for (QAction* action : menu->actions()) EXPECT_TRUE(action->isEnabled());

    vm.calls.clear();
    // Index 2 is "Re-trace Fast". The selection change is recorded before the re-trace, whose
    // argument is "fast".
    menu->actions()[2]->trigger();
    // The re-trace acts on the selection: the row is selected first.
    ASSERT_EQ(vm.calls.size(), 2u);
    EXPECT_EQ(vm.calls[0].operation, "handleSelectedSessionChanged");
    EXPECT_EQ(vm.calls[1].operation, "retraceCurrentSession");
    EXPECT_EQ(vm.calls[1].arguments, std::vector<std::string>{"fast"});
    EXPECT_EQ(vm.selectedSessionID(), second.id);

    // Index 5 reveals the session's originalSourceURL through the desktop service.
    menu->actions()[5]->trigger();
    EXPECT_EQ(vm.services().desktop->revealed,
              (std::vector<std::filesystem::path>{"/pictures/second-original.png"}));
    // Index 6 removes the session at once, since it has no edits and is not being traced.
    menu->actions()[6]->trigger();
    EXPECT_EQ(vm.lastArguments("deleteSession"), (std::vector<std::string>{id(second), "true"}));
}

}  // namespace
}  // namespace qv::app
