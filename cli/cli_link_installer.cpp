/*
 * Installs the quorvel link and finds an existing one. An install makes the symlink under a random
 * temporary name in the destination folder and then renames it onto the destination, so the swap
 * is a single rename. Without an explicit target, the standard places are tried in order and only
 * the last one's failure escapes. A separate function decides what the link points to: a
 * quorvel-cli beside the running executable when one exists, else the executable itself.
 */
#include "cli/cli_link_installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "cli/cli_failure.h"
#include "cli/running_executable.h"
#include "base/files/home_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The name a separate command-line executable would carry beside the main one.
constexpr const char* kCLIExecutableName = "quorvel-cli";
constexpr const char* kTemporaryLinkPrefix = ".quorvel-link-";

// Eight upper-case hexadecimal digits, the first group of a random UUID's text form.
std::string temporaryLinkName() {
    // Nine bytes hold the eight digits plus the terminating NUL; %08X pads a short value with
    // leading zeros.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(std::random_device{}()));
    return kTemporaryLinkPrefix + std::string(digits);
}

// Produces messages such as "Could not create the folder /x: Permission denied". It throws
// std::runtime_error, not CLIFailure.
[[noreturn]] void failStep(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error("Could not " + what + " " + path.string() + ": " + std::strerror(error));
}

// Splits PATH at each colon and compares every non-empty entry with the folder's exact text.
// "/usr/local/bin/" therefore does not match "/usr/local/bin". An unset PATH behaves as an empty
// one and returns false.
bool folderIsOnPATH(const fs::path& folder) {
    const char* raw = std::getenv("PATH");
    const std::string path = raw ? raw : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        // When find returns npos, the min clamps it to the string's end, so the last entry is
        // still read. The loop's <= lets that last pass run once start equals the size.
        const std::size_t colon = std::min(path.find(':', start), path.size());
        const std::string entry = path.substr(start, colon - start);
        if (!entry.empty() && entry == folder.string())
            return true;
        start = colon + 1;
    }
    return false;
}

}  // namespace

namespace QuorvelCLIRunner {

CLISymlinkInstall installSymlinkAt(const std::string& linkPath, const std::string& source) {
    // Tilde expansion runs before absolute(), so a relative path with no tilde resolves against
    // the working folder.
    const fs::path link = fs::absolute(HomeFolder::expandingTilde(linkPath));
    const fs::path folder = link.parent_path();

    std::error_code error;
    // The error_code overload does not throw, and a folder that already exists is not an error.
    fs::create_directories(folder, error);
    if (error)
        failStep("create the folder", folder, error.value());

    // The new link appears under a temporary name and is renamed over the old one in one step, so
    // a shell that runs the command meanwhile finds either the old link or the new one.
    const fs::path temporary = folder / temporaryLinkName();
    ::unlink(temporary.c_str());
    // symlink does not require that source exist, so a dangling link can be installed.
    if (::symlink(source.c_str(), temporary.c_str()) != 0)
        failStep("create the link", temporary, errno);
    // rename replaces an existing link or file at the destination. errno is saved before the
    // cleanup unlink, which could overwrite it.
    if (::rename(temporary.c_str(), link.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw CLIFailure::usage("Failed to install symlink at " + link.string() + ": " + reason);
    }
    return {link.string(), source, folderIsOnPATH(folder)};
}

std::vector<fs::path> standardCLISymlinkPaths() {
    return {"/usr/local/bin/quorvel", HomeFolder::path() / ".local" / "bin" / "quorvel"};
}

std::optional<std::string> installedCLISymlinkPath() {
    for (const fs::path& path : standardCLISymlinkPaths()) {
        struct stat info {};
        // stat follows links, so a dangling link, a directory or a non-executable file at a
        // standard place does not count as installed.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0)
            return path.string();
    }
    return std::nullopt;
}

CLISymlinkInstall installCLISymlink(const std::optional<std::string>& targetPath) {
    return installCLISymlink(targetPath, standardCLISymlinkPaths());
}

// An explicit target is tried alone, with no fallback. Otherwise every place but the last is tried
// inside a try block. The last is tried outside it, so its exception reaches the caller. With two
// places, a failure at the first falls through to the second, and the second's error is the one
// reported.
CLISymlinkInstall installCLISymlink(const std::optional<std::string>& targetPath,
                                    const std::vector<fs::path>& standardPaths) {
    const std::string source = CLIActions::resolveSymlinkSourcePath();
    if (targetPath)
        return installSymlinkAt(*targetPath, source);
    // Writing i + 1 < size rather than i < size - 1 keeps the unsigned subtraction from wrapping
    // when the list is empty.
    for (std::size_t i = 0; i + 1 < standardPaths.size(); ++i) {
        try {
            return installSymlinkAt(standardPaths[i].string(), source);
        } catch (const std::exception&) {
            // Only the last place's failure is worth reporting; the next place is tried.
        }
    }
    if (standardPaths.empty())
        throw CLIFailure::usage("No place to install the CLI symlink.");
    return installSymlinkAt(standardPaths.back().string(), source);
}

}  // namespace QuorvelCLIRunner

namespace CLIActions {

// The sibling is checked with symlink_status, so a quorvel-cli that is itself a link counts even
// if its target is missing. A status error counts as absent and falls back to the executable.
std::string resolveSymlinkSourcePath() {
    const std::optional<fs::path> executable = runningExecutable();
    if (!executable)
        return fs::absolute(kCLIExecutableName).string();
    const fs::path sibling = executable->parent_path() / kCLIExecutableName;
    std::error_code error;
    if (fs::exists(fs::symlink_status(sibling, error)))
        return sibling.string();
    return executable->string();
}

}  // namespace CLIActions
}  // namespace qv
