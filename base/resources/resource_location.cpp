/*
 * Looks for the resource folder from the real path of an executable: it canonicalizes the path and
 * then probes two candidate folders in order. All filesystem errors count as "absent", so nothing
 * throws.
 */
#include "base/resources/resource_location.h"

#include <system_error>

#include "base/resources/running_executable.h"

namespace qv::resources {
namespace fs = std::filesystem;

namespace {

// An error while checking counts as "does not exist".
bool pathExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

}  // namespace

std::optional<fs::path> locateResourceBundle(const fs::path& executable) {
    std::error_code error;
    const fs::path resolved = fs::canonical(executable, error);
    // When canonical fails, the path as given is used, so a path that cannot be resolved still
    // yields candidates.
    const fs::path& real = error ? executable : resolved;
    const fs::path exeFolder = real.parent_path();

    // The folder beside the executable (a build tree or an unpacked archive), then the
    // installed layout: prefix/bin/quorvel with prefix/share/quorvel/.
    const fs::path candidates[] = {exeFolder / kResourceBundleName,
                                   (exeFolder / ".." / "share" / "quorvel").lexically_normal()};
    for (const fs::path& folder : candidates) {
        // The marker comes first and then the folder itself, so a candidate folder without a
        // marker still wins; the second candidate is only probed when the first folder is absent.
        for (const fs::path& found : {folder / kResourceMarkerFile, folder}) {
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

}  // namespace qv::resources
