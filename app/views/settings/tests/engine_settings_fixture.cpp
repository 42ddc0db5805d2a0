/*
 * Builds and tears down the engine-backed settings fixture. The real native engine backend and
 * polling folder watcher are added to the fake services, and the view model and window are created
 * over them. The window is placed and opened on the Models tab. The lookup helpers search only the
 * window's visible widgets, by accessible name or by label prefix.
 */
#include "app/views/settings/tests/engine_settings_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/services/native_studio_engine_backend.h"
#include "app/services/polling_folder_watcher.h"
#include "app/services/testing/isolated_engine_config.h"
#include "app/views/testing/visible_widgets.h"

namespace qv::app::settings::testing {

// Where the window stands on the virtual screen.
constexpr QPoint kWindowPosition(80, 60);

EngineSettingsTest::EngineSettingsTest() {
    NativeStudioEngineBackendConfig config = qv::app::testing::isolatedEngineConfig(scratch / "run" / "bridge.json");
    config.hubSession.baseURL = hub.baseURL();
    // The disk-space probe always reports kFreeDiskGB, so model checks see a fixed amount.
    config.freeDiskSpaceGB = [] { return kFreeDiskGB; };
    StudioViewModelServices services = fakes.take();
    // The fakes are taken first, then their engine and watcher slots are replaced with the real
    // ones.
    services.engine = std::make_unique<NativeStudioEngineBackend>(std::move(config));
    services.folderWatcher = std::make_unique<PollingFolderWatcher>(scratch / "watch-state.json");
    vm = std::make_unique<StudioViewModel>(std::move(services));
    window = std::make_unique<SettingsWindowView>(*vm);
    // openSettings goes through this handler, so the window presents itself when the view model
    // asks.
    vm->setOpenSettingsHandler([this] { window->present(); });
    window->move(kWindowPosition);
    vm->openSettings(SettingsTab::models);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Construction waits for the first models status, so every test starts with that pane filled.
    EXPECT_TRUE(waitFor([this] { return vm->modelsStatus().has_value(); })) << "the first status never came";
}

EngineSettingsTest::~EngineSettingsTest() {
    // The window goes before the view model it refers to, and shutdown runs before the reset.
    // Flushing deferred deletes then removes any widget still queued for deletion before the test
    // ends.
    window.reset();
    vm->shutdown();
    vm.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* EngineSettingsTest::named(const QString& accessibleName) const {
    // First match in child order; hidden widgets are skipped, so only what a user could see
    // counts.
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->isVisible() && widget->accessibleName() == accessibleName)
            return widget;
    return nullptr;
}

QAbstractButton* EngineSettingsTest::button(const QString& accessibleName) const {
    return qobject_cast<QAbstractButton*>(named(accessibleName));
}

QLabel* EngineSettingsTest::labelStartingWith(const QString& prefix) const {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(prefix))
            return label;
    return nullptr;
}

void EngineSettingsTest::click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    qv::app::testing::clickCentre(widget);
}

void EngineSettingsTest::showTab(SettingsTab tab) {
    vm->setSettingsTab(tab);
    QCoreApplication::processEvents();
}

}  // namespace qv::app::settings::testing
