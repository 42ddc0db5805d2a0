#pragma once
// A file-manager action that installs nothing: the test sets the outcome and reads the count.

#include <filesystem>

#include "app/services/file_manager_action.h"

namespace qv::app::testing {

class FakeFileManagerAction : public FileManagerAction {
  public:
    bool installed = false;
    ActionInstallResult installAnswer =
        ActionInstallResult::installedAt("/home/user/.local/share/nautilus/scripts/Trace to SVG with Quorvel");
    int installCalls = 0;

    ActionInstallResult installFileManagerAction() override {
        ++installCalls;
        if (installAnswer.ok())
            installed = true;
        return installAnswer;
    }

    bool isFileManagerActionInstalled() const override { return installed; }
};

}  // namespace qv::app::testing
