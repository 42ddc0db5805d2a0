/*
 * Makes the concrete main and settings windows over the view model and brings the settings window
 * forward. The presenter's static_cast expects a widget made by makeSettingsWindow.
 */
#include "app/studio_parts.h"

#include <QMainWindow>
#include <QWidget>

#include "app/views/settings/settings_window_view.h"
#include "app/views/window/main_window_view.h"

namespace qv::app {

std::unique_ptr<QMainWindow> makeMainWindow(StudioViewModel& vm) {
    return std::make_unique<MainWindowView>(vm);
}

std::unique_ptr<QWidget> makeSettingsWindow(StudioViewModel& vm) {
    return std::make_unique<SettingsWindowView>(vm);
}

void presentSettingsWindow(QWidget& settingsWindow) {
    static_cast<SettingsWindowView&>(settingsWindow).present();
}

}  // namespace qv::app
