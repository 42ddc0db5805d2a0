/*
 * Installs the file-manager action by writing two files under the data home: the sh script from
 * fileManagerActionScript and a KDE service menu from serviceMenuEntry that runs it. Each file is
 * written through writeFileAtomically and then given the kRunnable permissions, and any exception
 * becomes a failed result. The action counts as installed only when the script file exists.
 */
#include "app/services/desktop/desktop_file_manager_action.h"

#include <system_error>
#include <utility>

#include "app/services/desktop/file_manager_action_script.h"
#include "base/files/app_folders.h"
#include "base/files/atomic_file.h"
#include "base/resources/running_executable.h"

namespace qv::app {

namespace fs = std::filesystem;

namespace {

// GNOME Files runs only executable scripts, and KDE trusts only executable service menus in the
// user's folder.
constexpr fs::perms kRunnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

void writeRunnable(const fs::path& file, const std::string& text) {
    Files::writeFileAtomically(file, text);
    // replace sets exactly rwxr-xr-x, whatever mode the write left on the file.
    fs::permissions(file, kRunnable, fs::perm_options::replace);
}

}  // namespace

DesktopFileManagerAction::DesktopFileManagerAction(fs::path installingExecutable, fs::path dataHome)
    : installingExecutable_(std::move(installingExecutable)), dataHome_(std::move(dataHome)) {}

DesktopFileManagerAction DesktopFileManagerAction::forThisUser() {
    // Without a known executable the script goes on to the installed links.
    return DesktopFileManagerAction(resources::runningExecutable().value_or(fs::path()), AppFolders::userDataHome());
}

fs::path DesktopFileManagerAction::scriptFile() const {
    return dataHome_ / "nautilus" / "scripts" / kFileManagerActionName;
}

fs::path DesktopFileManagerAction::serviceMenuFile() const {
    return dataHome_ / "kio" / "servicemenus" / "quorvel-trace-to-svg.desktop";
}

ActionInstallResult DesktopFileManagerAction::installFileManagerAction() {
    try {
        // An empty executable stays empty instead of becoming the current folder; any other is
        // made absolute so the script does not depend on a working directory.
        const fs::path executable = installingExecutable_.empty() ? fs::path() : fs::absolute(installingExecutable_);
        writeRunnable(scriptFile(), fileManagerActionScript(executable));
        // The service menu names the script by its path, so the script is written first.
        writeRunnable(serviceMenuFile(), serviceMenuEntry(scriptFile()));
        return ActionInstallResult::installedAt(scriptFile());
    } catch (const std::exception& error) {
        return ActionInstallResult::failed(error.what());
    }
}

bool DesktopFileManagerAction::isFileManagerActionInstalled() const {
    // An error such as an unreadable folder counts as not installed instead of throwing.
    std::error_code ignored;
    return fs::exists(scriptFile(), ignored);
}

}  // namespace qv::app
