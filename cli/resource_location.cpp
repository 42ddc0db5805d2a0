/*
 * Searches for the resource bundle around the executable's resolved location and returns the first
 * existing path among a fixed, ordered set of candidates, or nothing when none exists.
 */
#include "cli/resource_location.h"

#include <system_error>
#include <vector>

#include "cli/running_executable.h"

namespace qv::CLIActions {
namespace fs = std::filesystem;

namespace {

bool pathExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

}  // namespace

std::optional<fs::path> locateResourceBundle(const fs::path& executable) {
    std::error_code error;
    const fs::path resolved = fs::canonical(executable, error);
    // When canonical fails, the given path is used as it is, so the search still runs.
    const fs::path& real = error ? executable : resolved;
    const fs::path exeFolder = real.parent_path();
    const fs::path contents = exeFolder.parent_path();

    std::vector<fs::path> candidates;
    // Only when the executable sits in a Contents/MacOS folder does Contents/Resources come first;
    // the sibling Resources candidate below has its ".." collapsed.
    if (exeFolder.filename() == "MacOS" && contents.filename() == "Contents") {
        candidates.push_back(contents / "Resources" / kResourceBundleName);
    }
    candidates.push_back(exeFolder / kResourceBundleName);
    candidates.push_back((exeFolder / ".." / "Resources" / kResourceBundleName).lexically_normal());

    for (const fs::path& bundle : candidates) {
        // Within each candidate the marker under a nested Contents/Resources wins, then the marker
        // at its top, then the bundle path itself, so a folder without any marker is still
        // returned as the folder.
        for (const fs::path& found : {bundle / "Contents" / "Resources" / kResourceMarkerFile,
                                      bundle / kResourceMarkerFile, bundle}) {
            if (pathExists(found))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> locateResourceBundle() {
    const std::optional<fs::path> self = runningExecutable();
    if (!self)
        return std::nullopt;
    return locateResourceBundle(*self);
}

}  // namespace qv::CLIActions
