// The settings window by keyboard: Tab reaches every control of each pane, Space and Enter press
// them, and every control carries an accessible name that says what it acts on.

#include <set>

#include <QApplication>
#include <QTest>

#include "app/views/settings/tests/settings_fixture.h"
#include "app/views/testing/keyboard_reach.h"

namespace qv::app::settings::testing {
namespace {

// The constructor publishes a state in which every control named below exists: q8 cached and
// active, bf16 not cached, q4 cached but inactive, model and watch errors, a watch output folder,
// a running watcher and a bridge.
class SettingsKeyboardTest : public SettingsTest {
  protected:
    SettingsKeyboardTest() {
        ModelInfoDTO q8 = q8Checkpoint();
        q8.downloaded = true;
        ModelInfoDTO bf16 = bf16Checkpoint();
        bf16.active = false;
        ModelInfoDTO q4 = bf16Checkpoint();
        q4.precision = "q4";
        q4.label = "Q4 Small";
        q4.downloaded = true;
        q4.active = false;
        script([&](StudioViewState& s) {
            s.modelsStatus = modelsStatus(100, {q8, bf16, q4});
            s.modelDownloadError = "The download stopped.";
            s.watchConfigError = "Could not restart watcher for \u201cart\u201d.";
            s.watchRecipe.outputDirectoryPath = "/srv/out";
        });
        watcher().start("/srv/art", true, std::nullopt, false, {});
        engine().setBridge(47821, "token");
        settle();
    }

    // Focus is given with a Tab reason before the key, so the control receives the key the way a
    // keyboard user would have reached it.
    void press(const QString& name, Qt::Key key) {
        QWidget* control = named(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, key);
        settle();
    }
};

// Each pane must offer at least eight tab stops, Tab must visit every one of them in a single
// round, and each must have a non-empty accessible name.
TEST_F(SettingsKeyboardTest, TabReachesEveryNamedControlOfEachPane) {
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        SCOPED_TRACE(rawValue(tab));
        showTab(tab);
        const std::vector<QWidget*> controls = qv::app::testing::tabStopControls(window.get());
        EXPECT_GE(controls.size(), 8u);
        const std::set<QWidget*> visited = qv::app::testing::tabRound(controls);
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->metaObject()->className() + (": " + control->accessibleName().toStdString()));
            EXPECT_TRUE(qv::app::testing::reachedByTab(control, visited)) << "Tab never reaches it";
            EXPECT_FALSE(control->accessibleName().isEmpty()) << "it has no accessible name";
        }
    }
}

// Only checks that each name is shown; pressing the controls is left to the next test.
TEST_F(SettingsKeyboardTest, TheControlsCarryTheNamesTheirObjectsNeed) {
    const struct {
        SettingsTab tab;
        const char* name;
    } cases[] = {
        {SettingsTab::models, "Dismiss model error"},
        {SettingsTab::models, "Switch active model to Q4 Small"},
        {SettingsTab::models, "Q8 Balanced is active"},
        {SettingsTab::models, "Download BF16 Full Precision"},
        {SettingsTab::models, "Reveal Q8 Balanced weights in the file manager"},
        {SettingsTab::models, "Delete Q4 Small weights"},
        {SettingsTab::batch, "Automatically isolate foreground (on-device subject isolation)"},
        {SettingsTab::batch, "Auto-fallback to Vurur Arizu when match falls below threshold"},
        {SettingsTab::batch, "Minimum Visual Match threshold"},
        {SettingsTab::batch, "Dismiss watch error"},
        {SettingsTab::batch, "Auto-write finished SVG into watch recipe folder"},
        {SettingsTab::batch, "Watch Subfolders recursively"},
        {SettingsTab::batch, "Watch folder trace mode"},
        {SettingsTab::batch, "Watch folder export preset"},
        {SettingsTab::batch, "Write quorvel manifest JSON"},
        {SettingsTab::integrations, "Allow Figma Desktop plugin requests"},
        {SettingsTab::integrations, "Reveal Figma Desktop Plugin in the file manager"},
        {SettingsTab::integrations, "Reveal Raycast Extension in the file manager"},
    };
    for (const auto& c : cases) {
        showTab(c.tab);
        EXPECT_TRUE(shows(QString::fromUtf8(c.name))) << c.name;
    }
}

// Counting before and after each press requires exactly one new call per key, so a control that
// fires twice on Enter fails.
TEST_F(SettingsKeyboardTest, SpaceAndEnterPressTheFocusedControl) {
    const struct {
        SettingsTab tab;
        const char* control;
        const char* operation;
    } cases[] = {
        {SettingsTab::models, "Retry Q8", "startModelDownload"},
        {SettingsTab::models, "Download BF16 Full Precision", "startModelDownload"},
        {SettingsTab::models, "Switch active model to Q4 Small", "switchModelPrecision"},
        {SettingsTab::models, "Reveal Q4 Small weights in the file manager", "revealModelCache"},
        {SettingsTab::batch, "Stop Watching", "stopWatchingFolder"},
        {SettingsTab::batch, "Choose watch output folder", "chooseWatchOutputDirectory"},
        {SettingsTab::batch, "Use the default watch output folder", "resetWatchOutputDirectory"},
        {SettingsTab::batch, "Copy Equivalent CLI Command", "copyEquivalentWatchCLICommand"},
        {SettingsTab::batch, "Watch Subfolders recursively", "setWatchRecipe"},
        {SettingsTab::integrations, "Test Bridge", "testLocalBridge"},
        {SettingsTab::integrations, "Allow Figma Desktop plugin requests", "toggleFigmaLoopback"},
        {SettingsTab::integrations, "Install CLI Tool", "installCLIToolFromSettings"},
        {SettingsTab::integrations, "Install the file manager action", "installQuickActionFromSettings"},
    };
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.control) + (key == Qt::Key_Space ? " by Space" : " by Enter"));
            showTab(c.tab);
            const std::size_t before = calls(c.operation);
            press(QString::fromUtf8(c.control), key);
            EXPECT_EQ(calls(c.operation), before + 1);
        }
    }
    // Copying the token is checked through the desktop fake's secret copies and a toast, not
    // through a single recorded operation.
    showTab(SettingsTab::integrations);
    const std::size_t toasts = calls("showToast");
    press(QStringLiteral("Copy Bridge Token"), Qt::Key_Space);
    EXPECT_EQ(desktop().secretTextCopies.size(), 1u);
    EXPECT_EQ(calls("showToast"), toasts + 1);
}

// Space opens the modal confirmation; Escape on it must close it without deleting anything.
TEST_F(SettingsKeyboardTest, TheDeleteConfirmationAnswersTheKeyboard) {
    press(QStringLiteral("Delete Q4 Small weights"), Qt::Key_Space);
    QWidget* alert = QApplication::activeModalWidget();
    ASSERT_NE(alert, nullptr);
    QTest::keyClick(alert, Qt::Key_Escape);
    settle();
    EXPECT_EQ(calls("deleteModelWeights"), 0u);
}

}  // namespace
}  // namespace qv::app::settings::testing
