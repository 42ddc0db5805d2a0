// The tray menu on a recording view model: its entries in order, the engine line, and the
// entries that feed the studio bringing the window forward first.
#include "app/shell/studio_tray.h"

#include <QAction>
#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// The two callbacks log "window" and "settings" in the order they are called.
class Tray : public ::testing::Test {
  protected:
    // Exact text match. On a miss it records a failure and returns a shared dummy action so the
    // test keeps running.
    QAction* entry(const QString& title) {
        for (QAction* action : tray.menu().actions())
            if (action->text() == title)
                return action;
        ADD_FAILURE() << "no " << title.toStdString();
        static QAction none;
        return &none;
    }

    RecordingStudioViewModel vm;
    std::vector<std::string> happened;
    // Declared after vm and happened, which the tray and its callbacks refer to.
    StudioTray tray{vm, [this] { happened.push_back("window"); }, [this] { happened.push_back("settings"); }};
};

TEST_F(Tray, EntriesInOrderUnderTheEngineLine) {
    std::vector<std::string> titles;
    for (QAction* action : tray.menu().actions())
        titles.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    // The engine summary line heads the menu, followed by three groups split by separators and
    // Quit at the end.
    EXPECT_EQ(titles, (std::vector<std::string>{vm.menuBarEngineSummary(), "-", "Capture Screen\u2026",
                                                "Paste Clipboard Image", "Open Image\u2026", "-",
                                                "Bring Quorvel to Front", "Open Settings\u2026",
                                                "Restart Local CPU Engine", "-", "Quit Quorvel"}));
    // The engine line is information only, so it is disabled.
    EXPECT_FALSE(tray.menu().actions().front()->isEnabled());
    EXPECT_EQ(entry(QStringLiteral("Quit Quorvel"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_FALSE(tray.icon().icon().isNull());
}

TEST_F(Tray, FeedingEntriesBringTheWindowForwardAndRestartActsOnTheEngine) {
    // Paste feeds the studio, so the window callback runs before the view model's paste.
    entry(QStringLiteral("Paste Clipboard Image"))->trigger();
    EXPECT_EQ(happened, std::vector<std::string>{"window"});
    EXPECT_EQ(vm.count("pasteFromClipboard"), 1u);
    // Open Settings adds only "settings"; the earlier "window" came from the paste.
    entry(QStringLiteral("Open Settings\u2026"))->trigger();
    EXPECT_EQ(happened, (std::vector<std::string>{"window", "settings"}));
    entry(QStringLiteral("Restart Local CPU Engine"))->trigger();
    // Restart reaches the engine service directly, checked through its restart counter.
    EXPECT_EQ(vm.services().engine->restartCalls, 1);
}

}  // namespace
}  // namespace qv::app
