/*
 * Builds the two checkpoints and a models status, and the SettingsTest fixture that opens the
 * window on a RecordingStudioViewModel and waits until it is exposed and active. Every state edit,
 * tab change and click then ends in settle, so queued signals and deferred deletions have run
 * before a test reads a widget. The destructor removes leftover message boxes before the window
 * goes, and argumentsOf turns an operation that was never called into a sentinel list.
 */
#include "app/views/settings/tests/settings_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/views/testing/visible_widgets.h"

namespace qv::app::settings::testing {

ModelInfoDTO q8Checkpoint() {
    return {"q8", "Q8 Balanced", "quorvel/tessaly-q8", "main", 3.56, 16, false, std::nullopt, true};
}

ModelInfoDTO bf16Checkpoint() {
    return {"bf16", "BF16 Full Precision", "quorvel/tessaly-bf16", "main", 6.72, 24, false, std::nullopt, false};
}

ModelsStatusDTO modelsStatus(double freeDiskGb, std::vector<ModelInfoDTO> models) {
    return {"q8", false, freeDiskGb, std::move(models)};
}

SettingsTest::SettingsTest() {
    // A request to open settings presents this same window again instead of creating another.
    vm.setOpenSettingsHandler([this] { window->present(); });
    window = std::make_unique<SettingsWindowView>(vm);
    window->present();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    settle();
}

SettingsTest::~SettingsTest() {
    // Delete confirmations are top-level boxes, not children of the window, so any still open
    // would otherwise outlive the fixture into the next test.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(top))
            delete top;
    window.reset();
    settle();
}

void SettingsTest::settle() {
    QCoreApplication::processEvents();
    // processEvents alone does not run deleteLater requests, so replaced cards are only truly gone
    // after this second step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SettingsTest::script(const std::function<void(StudioViewState&)>& edit) {
    vm.script(edit);
    settle();
}

void SettingsTest::showTab(SettingsTab tab) {
    vm.setSettingsTab(tab);
    settle();
}

void SettingsTest::click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    qv::app::testing::clickCentre(widget);
    settle();
}

void SettingsTest::click(const QString& accessibleName) {
    QWidget* widget = named(accessibleName);
    ASSERT_NE(widget, nullptr) << accessibleName.toStdString();
    click(widget);
}

std::vector<std::string> SettingsTest::argumentsOf(const std::string& operation) const {
    // "<not called>" makes an equality check against real arguments fail with a readable value
    // instead of an empty list.
    return vm.lastArguments(operation).value_or(std::vector<std::string>{"<not called>"});
}

}  // namespace qv::app::settings::testing
