#pragma once
// The file-manager action on this desktop: the script in GNOME Files' scripts folder and a KDE
// service menu that runs it, both under the user's data home.

#include <filesystem>

#include "app/services/file_manager_action.h"

namespace qv::app {

class DesktopFileManagerAction final : public FileManagerAction {
  public:
    // `installingExecutable` is the command line the script tries first (this program);
    // `dataHome` is $XDG_DATA_HOME or ~/.local/share.
    DesktopFileManagerAction(std::filesystem::path installingExecutable, std::filesystem::path dataHome);
    // This program and this user's data home.
    static DesktopFileManagerAction forThisUser();

    ActionInstallResult installFileManagerAction() override;
    bool isFileManagerActionInstalled() const override;

    std::filesystem::path scriptFile() const;
    std::filesystem::path serviceMenuFile() const;

  private:
    std::filesystem::path installingExecutable_;
    std::filesystem::path dataHome_;
};

}  // namespace qv::app
