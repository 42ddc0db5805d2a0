#pragma once
// "Trace to SVG with Quorvel" in the file manager: a script that converts the selected images to
// SVG files beside them through the command line, offered to GNOME Files as a script and to KDE's
// file managers as a service menu. The settings install it and show whether it is there.

#include "app/services/desktop_outcomes.h"

namespace qv::app {

class FileManagerAction {
  public:
    virtual ~FileManagerAction() = default;

    // Writes (or rewrites) the script and the service menu; the script's location on success.
    virtual ActionInstallResult installFileManagerAction() = 0;

    // Whether the script exists.
    virtual bool isFileManagerActionInstalled() const = 0;
};

}  // namespace qv::app
