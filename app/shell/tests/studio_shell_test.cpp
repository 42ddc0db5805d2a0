// The windows' life on a recording view model: every showing of the main window starts the
// studio and drains the files opened before it, each once; later files bring the window back.
#include "app/shell/studio_shell.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// Gives the shell window factories that count the main windows made and the settings
// presentations.
class Shell : public ::testing::Test {
  protected:
    StudioWindowParts parts() {
        // In order: the main window maker, the settings window maker and the settings presenter.
        return {[this](StudioViewModel&) {
                    ++mainWindowsMade;
                    return std::make_unique<QMainWindow>();
                },
                [](StudioViewModel&) { return std::make_unique<QWidget>(); },
                [this](QWidget&) { ++settingsPresented; }};
    }
    // The operations the shell called, in order, among those that matter here.
    std::vector<std::string> lifeCalls() const {
        // Keeps only the first argument. For example, a call with the two files renders as
        // "enqueueFiles /art/a.png,/art/b.png".
        std::vector<std::string> seen;
        for (const auto& call : vm.calls)
            if (call.operation == "startup" || call.operation == "enqueueFiles")
                seen.push_back(call.operation + (call.arguments.empty() ? "" : " " + call.arguments.front()));
        return seen;
    }

    RecordingStudioViewModel vm;
    int mainWindowsMade = 0;
    int settingsPresented = 0;
};

TEST_F(Shell, FilesOpenedBeforeTheFirstShowingAreEnqueuedOnceAfterStartup) {
    StudioShell shell(vm, parts(), false);
    shell.openFiles({"/art/a.png", "/art/b.png"});
    // Pending events are run, yet nothing happens before the main window is first shown.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell.isWired());
    EXPECT_TRUE(lifeCalls().empty());

    shell.openMainWindow();
    EXPECT_EQ(lifeCalls(), (std::vector<std::string>{"startup", "enqueueFiles /art/a.png,/art/b.png"}));
    EXPECT_TRUE(shell.pendingFiles().empty());

    // Hidden and shown again: the engine is asked again (it keeps running), nothing is enqueued twice.
    shell.mainWindow()->close();
    shell.openMainWindow();
    EXPECT_EQ(lifeCalls(), (std::vector<std::string>{"startup", "enqueueFiles /art/a.png,/art/b.png", "startup"}));
    EXPECT_EQ(mainWindowsMade, 1);
}

// The open request comes just before the first showing, with no event processing in between.
TEST_F(Shell, AnOpenRequestRacingTheFirstShowingIsStillEnqueuedOnceAfterStartup) {
    StudioShell shell(vm, parts(), false);
    shell.openFiles({"/art/a.png"});
    shell.openMainWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(lifeCalls(), (std::vector<std::string>{"startup", "enqueueFiles /art/a.png"}));
}

TEST_F(Shell, FilesOpenedLaterBringTheClosedWindowBackAndGoStraightToTheQueue) {
    StudioShell shell(vm, parts(), true);
    shell.openMainWindow();
    shell.mainWindow()->close();
    EXPECT_FALSE(shell.mainWindow()->isVisible());
    // The window is closed, so these files must reopen it and go straight to the queue.
    shell.openFiles({"/art/c.png"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_EQ(lifeCalls(), (std::vector<std::string>{"startup", "startup", "enqueueFiles /art/c.png"}));

    // No files: only brought forward.
    shell.openFiles({});
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.count("enqueueFiles"), 1u);
}

TEST_F(Shell, OnlyUnsupportedFilesFromASecondStartShowTheUnsupportedToast) {
    ScratchFolder scratch;
    const std::filesystem::path notes = scratch.write("notes.txt", "not an image");
    vm.forwardCalls = true;
    StudioShell shell(vm, parts(), false);
    shell.openMainWindow();
    // A text file handed over as a second start would hand it.
    shell.openFiles({notes});
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.toastNotice().has_value(); }));
    EXPECT_EQ(vm.toastNotice()->message, "Unsupported file format. Drop PNG, JPG, WebP, or a folder.");
    // No session is made for the unsupported file.
    EXPECT_TRUE(vm.sessions().empty());
}

TEST_F(Shell, TheMainWindowCarriesTheMenusAndTheSettingsOpenThroughTheViewModel) {
    // Constructing the shell alone makes the main window, with three menus, the title "Quorvel",
    // size 1320×800, and registers it with the view model.
    StudioShell shell(vm, parts(), false);
    EXPECT_EQ(shell.mainWindow()->menuBar()->actions().size(), 3);
    EXPECT_EQ(shell.mainWindow()->windowTitle(), QStringLiteral("Quorvel"));
    EXPECT_EQ(shell.mainWindow()->size(), QSize(1320, 800));
    EXPECT_EQ(vm.mainWindow(), shell.mainWindow());
    vm.forwardCalls = true;
    vm.openSettings(SettingsTab::integrations);
    // Opening settings through the view model reaches the presenter once and selects the asked
    // tab.
    EXPECT_EQ(settingsPresented, 1);
    EXPECT_EQ(vm.settingsTab(), SettingsTab::integrations);
}

}  // namespace
}  // namespace qv::app
