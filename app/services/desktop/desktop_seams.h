#pragma once
// The calls into the desktop that the tests stand in for: running a file dialog, the file
// manager's D-Bus interface, opening a location, and whether the desktop portal is asked for a
// screen capture before the capture tools on PATH.

#include <functional>

#include <QStringList>
#include <QUrl>

class QFileDialog;

namespace qv::app {

struct DesktopSeams {
    // Runs the configured dialog modally and answers QDialog::Accepted or Rejected.
    std::function<int(QFileDialog&)> runDialog;
    // org.freedesktop.FileManager1.ShowItems on the URIs; false when no file manager answered.
    std::function<bool(const QStringList& uris)> showItems;
    // Opens a location with the desktop's handler (a folder in the file manager).
    std::function<void(const QUrl&)> openUrl;
    bool usePortal = true;

    // The real desktop.
    static DesktopSeams system();
};

}  // namespace qv::app
