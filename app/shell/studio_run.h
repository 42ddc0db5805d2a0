#pragma once
// The studio's process: one application, one view model on the real engine, one instance per
// user. A start while a studio runs hands its files to that one and returns 0 at once.
// SIGTERM, SIGINT, Quit and (without a tray) closing the main window all end through the view
// model's full shutdown: the trace stopped, the folder watcher and the clock stopped, the bridge
// stopped and its discovery file removed. The exit code is then 0.

#include "app/shell/studio_shell.h"

namespace qv::app {

int runStudio(int argc, char** argv, StudioWindowParts parts);

}  // namespace qv::app
