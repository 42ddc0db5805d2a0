#pragma once
// The `quorvel` link on the search path: where it goes, installing it atomically over whatever
// link or file is there, and finding an installed one. Shared by install-cli, uninstall-cli,
// doctor and the studio's settings.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct CLISymlinkInstall {
    std::string symlinkPath;  // the link's absolute path
    std::string targetPath;   // what the link points to
    bool inPATH = false;      // the link's folder is, exactly as written, an entry of PATH
};

namespace QuorvelCLIRunner {

// "/usr/local/bin/quorvel", then ".local/bin/quorvel" in the user's home folder.
std::vector<std::filesystem::path> standardCLISymlinkPaths();

// The first standard path at which an executable file is found, links followed.
std::optional<std::string> installedCLISymlinkPath();

// Links `targetPath` ("~" expanded) to the running program, or, without one, the first standard
// path that works; only the last attempt's error is thrown. Throws CLIFailure::usage when the
// final rename fails and std::runtime_error with the system's text for the other steps.
CLISymlinkInstall installCLISymlink(const std::optional<std::string>& targetPath);
// The same over a given list of standard paths.
CLISymlinkInstall installCLISymlink(const std::optional<std::string>& targetPath,
                                    const std::vector<std::filesystem::path>& standardPaths);

// Puts a link at `linkPath` ("~" expanded, its folder made) pointing to `source`, atomically over
// whatever link or file is there. Throws as installCLISymlink does.
CLISymlinkInstall installSymlinkAt(const std::string& linkPath, const std::string& source);

}  // namespace QuorvelCLIRunner

namespace CLIActions {

// The running executable with every link resolved, or the "quorvel-cli" beside it when there is
// one; without /proc/self/exe, "quorvel-cli" in the working folder.
std::string resolveSymlinkSourcePath();

}  // namespace CLIActions
}  // namespace qv
