#include "app/studio_parts.h"

#include <QMainWindow>
#include <QWidget>

#include "app/views/settings/settings_window_view.h"
#include "app/views/stage/canvas_stage_view.h"

namespace qv::app {

std::unique_ptr<QMainWindow> makeMainWindow(StudioViewModel& vm) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new CanvasStageView(vm));
    return window;
}

std::unique_ptr<QWidget> makeSettingsWindow(StudioViewModel& vm) {
    return std::make_unique<SettingsWindowView>(vm);
}

void presentSettingsWindow(QWidget& settingsWindow) {
    static_cast<SettingsWindowView&>(settingsWindow).present();
}

}  // namespace qv::app
