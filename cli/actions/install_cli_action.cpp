// install-cli and uninstall-cli: put the `quorvel` link on the search path and take it away.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/cli_link_installer.h"
#include "cli/studio_launcher.h"
#include "base/files/home_folder.h"
#include "base/encoding/shell_quote.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {
namespace {

namespace fs = std::filesystem;

// A link is the product's when its stored destination names it (so links into an installed
// bundle or a build folder count).
constexpr const char* kProductName = "quorvel";

bool pointsToTheProduct(const fs::path& link) {
    std::error_code error;
    const std::string destination = strings::toLower(fs::read_symlink(link, error).string());
    return !error && destination.find(kProductName) != std::string::npos;
}

void unlinkOrFail(const fs::path& path) {
    if (::unlink(path.c_str()) != 0)
        throw std::runtime_error("Could not remove " + path.string() + ": " + std::strerror(errno));
}

// An explicit target is removed only when it is a link or a plain file: a folder there is most
// likely a mistyped path, and removing it would take everything inside with it.
void removeExplicitTarget(const fs::path& path, int& removed) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        throw CLIFailure::usage("Refusing to remove " + path.string() +
                                ": it is a folder, not a CLI symlink or file.");
    if (!S_ISLNK(info.st_mode) && !S_ISREG(info.st_mode))
        throw CLIFailure::usage("Refusing to remove " + path.string() + ": it is not a CLI symlink or file.");
    unlinkOrFail(path);
    std::cout << "Removed " << path.string() << "\n";
    ++removed;
}

}  // namespace

void runInstallCLI(const std::optional<std::string>& targetPath) {
    const CLISymlinkInstall installed = QuorvelCLIRunner::installCLISymlink(targetPath);
    std::cout << "Installed CLI symlink: " << installed.symlinkPath << " -> " << installed.targetPath << "\n";
    // The studio's launcher is a convenience beside the link: without it the command line works.
    try {
        StudioLauncher::installBeside(installed.symlinkPath, installed.targetPath);
    } catch (const std::exception& failure) {
        std::cerr << "Could not install the studio's desktop entry: " << failure.what() << "\n";
    }
    if (!installed.inPATH) {
        // The folder is quoted for the shell, so the pasted line sets PATH and nothing else.
        const std::string folder = fs::path(installed.symlinkPath).parent_path().string();
        std::cout << "Note: Add " << folder
                  << " to PATH if not already present: export PATH=" << ShellText::singleQuoted(folder)
                  << ":\"$PATH\"\n";
    }
    std::cout.flush();
}

void runUninstallCLI(const std::optional<std::string>& targetPath) {
    const std::vector<fs::path> candidates =
        targetPath ? std::vector<fs::path>{HomeFolder::expandingTilde(*targetPath)}
                   : QuorvelCLIRunner::standardCLISymlinkPaths();
    int removed = 0;
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(candidate, error)) && pointsToTheProduct(candidate)) {
            unlinkOrFail(candidate);
            StudioLauncher::removeBeside(candidate);
            std::cout << "Removed CLI symlink: " << candidate.string() << "\n";
            ++removed;
        } else if (targetPath) {
            removeExplicitTarget(candidate, removed);
        }
    }
    if (removed == 0)
        std::cout << "No installed quorvel symlink found.\n";
    std::cout.flush();
}

}  // namespace qv::CLIActions
