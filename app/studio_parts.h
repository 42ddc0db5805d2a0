#pragma once
// The studio's windows, made here and nowhere else, so that the shell runs on whichever windows
// the build has.

#include <memory>

class QMainWindow;
class QWidget;

namespace qv::app {

class StudioViewModel;

// The main window over the view model.
std::unique_ptr<QMainWindow> makeMainWindow(StudioViewModel& vm);
// The settings window over the view model, and how it is brought forward.
std::unique_ptr<QWidget> makeSettingsWindow(StudioViewModel& vm);
void presentSettingsWindow(QWidget& settingsWindow);

}  // namespace qv::app
