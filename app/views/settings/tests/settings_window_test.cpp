// The settings window: its fixed frame and tabs, the tab the view model asks for, the refreshes
// at each showing and the toast pill that clicks pass through.

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/views/settings/integrations_settings_pane.h"
#include "app/views/settings/tests/settings_fixture.h"
#include "app/views/stage/toast_pill_view.h"

namespace qv::app::settings::testing {
namespace {

using SettingsWindowTest = SettingsTest;

TEST_F(SettingsWindowTest, AFixedWindowOfThreeScrollingTabs) {
    EXPECT_EQ(window->size(), QSize(660, 560));
    EXPECT_TRUE(window->isWindow());
    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 3);
    // The ampersand doubled: shown as itself, never as a shortcut mark.
    const char* titles[] = {"Models", "Batch && QA", "Integrations"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(tabs->tabText(i), titles[i]);
        EXPECT_FALSE(tabs->tabIcon(i).isNull());
        auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget()->layout()->contentsMargins(), QMargins(18, 18, 18, 18));
        EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

TEST_F(SettingsWindowTest, ATallPaneScrollsInsideTheFixedWindow) {
    showTab(SettingsTab::batch);
    auto* scroll = qobject_cast<QScrollArea*>(window->tabs()->currentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the Batch & QA pane is taller than the window";
    EXPECT_EQ(window->size(), QSize(660, 560));
}

TEST_F(SettingsWindowTest, OpenSettingsShowsOrSwitchesTheRequestedTab) {
    vm.forwardCalls = true;
    vm.openSettings(SettingsTab::integrations);
    settle();
    EXPECT_EQ(window->tabs()->currentIndex(), 2) << "switched while open";

    window->hide();
    vm.openSettings(SettingsTab::batch);
    settle();
    EXPECT_TRUE(window->isVisible()) << "opened when closed";
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
}

TEST_F(SettingsWindowTest, ChoosingATabWritesTheViewModelsTab) {
    window->tabs()->setCurrentIndex(2);
    EXPECT_EQ(vm.settingsTab(), SettingsTab::integrations);
    window->tabs()->setCurrentIndex(0);
    EXPECT_EQ(vm.settingsTab(), SettingsTab::models);
}

TEST_F(SettingsWindowTest, EachShowingRefreshesTheModelStatusAndTheLink) {
    EXPECT_EQ(calls("refreshModelsStatus"), 1u);
    EXPECT_EQ(calls("refreshCLIStatus"), 1u);
    window->hide();
    window->present();
    settle();
    EXPECT_EQ(calls("refreshModelsStatus"), 2u);
    EXPECT_EQ(calls("refreshCLIStatus"), 2u);
}

TEST_F(SettingsWindowTest, ALinkRemovedOutsideTheAppShowsMissingOnReopening) {
    vm.forwardCalls = true;
    showTab(SettingsTab::integrations);
    vm.services().system->installedCLILink = "/usr/local/bin/quorvel";
    window->hide();
    window->present();
    settle();
    EXPECT_TRUE(shows("Reinstall the command-line tool"));
    vm.services().system->installedCLILink.reset();
    window->hide();
    window->present();
    settle();
    EXPECT_TRUE(shows("Install CLI Tool"));
}

TEST_F(SettingsWindowTest, TheToastPillShowsNoticesWithoutButtonsAndLetsClicksThrough) {
    ToastPillView* pill = window->toastPill();
    EXPECT_FALSE(pill->isVisible());
    script([](StudioViewState& s) { s.toastNotice = ToastNotice{"Deleted Q8 model weights", ToastStyle::info, "Undo"}; });
    QTest::qWait(250);
    ASSERT_TRUE(pill->isVisible());
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(pill->notice()->message, "Deleted Q8 model weights");
    for (QAbstractButton* child : pill->findChildren<QAbstractButton*>())
        EXPECT_FALSE(child->isVisible()) << "no action button in the settings window";
    const QPoint centre = pill->geometry().center();
    EXPECT_EQ(pill->geometry().bottom(), 560 - 12 + pill->shadowMargins().bottom() - 1);
    QWidget* hit = window->childAt(centre);
    EXPECT_TRUE(hit != pill && !pill->isAncestorOf(hit)) << "the click reaches what lies below";

    script([](StudioViewState& s) { s.toastNotice = ToastNotice{"Copied mcpServers JSON", ToastStyle::success, {}}; });
    EXPECT_EQ(window->toastPill(), pill);
    EXPECT_EQ(pill->notice()->message, "Copied mcpServers JSON");

    script([](StudioViewState& s) { s.toastNotice.reset(); });
    QTest::qWait(250);
    EXPECT_FALSE(pill->isVisible());
}

}  // namespace
}  // namespace qv::app::settings::testing
