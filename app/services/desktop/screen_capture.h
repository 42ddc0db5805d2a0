#pragma once
// The interactive screen capture: the desktop portal's Screenshot when the session offers it,
// else the first capture tool found on PATH, started with an argument vector (never a shell).
// Either way the picture ends up as a "quorvel-capture-" PNG in the private image folder.

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/services/desktop_outcomes.h"

namespace qv::app {

struct CaptureTool {
    QString program;
    QStringList arguments;  // the target file follows them
};

// In the order they are tried: GNOME's, KDE's, and the one that works on any X desktop.
const std::vector<CaptureTool>& captureTools();

// The warning when no way to capture is found: it names what to install.
inline constexpr const char* kNoCaptureToolMessage =
    "Screen capture needs the desktop portal or one of gnome-screenshot, spectacle or maim on PATH: "
    "install one of them (for example: sudo apt install maim).";

// Lets the user pick a region and calls `done` once, later, on the main thread: with the capture,
// with nothing when the user cancelled or the tool failed (no file is left then), or with the
// warning above.
void captureScreenRegion(bool usePortal, std::function<void(IncomingImage)> done);

}  // namespace qv::app
