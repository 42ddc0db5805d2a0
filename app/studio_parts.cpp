#include "app/studio_parts.h"

#include <QMainWindow>
#include <QWidget>

#include "app/views/stage/canvas_stage_view.h"

namespace qv::app {

std::unique_ptr<QMainWindow> makeMainWindow(StudioViewModel& vm) {
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new CanvasStageView(vm));
    return window;
}

std::unique_ptr<QWidget> makeSettingsWindow(StudioViewModel&) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Settings"));
    return window;
}

void presentSettingsWindow(QWidget& settingsWindow) {
    settingsWindow.show();
    settingsWindow.raise();
    settingsWindow.activateWindow();
}

}  // namespace qv::app
