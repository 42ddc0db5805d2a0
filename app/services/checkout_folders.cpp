/*
 * Finds the development checkout and the folders it holds. current() gathers the hints from the
 * process: the environment variable, the build's checkout, the working and executable folders, the
 * resource bundle and the data folder. The resolvers look only at the given Hints and the file
 * system, so any Hints can be passed in. Candidates are tried in a fixed order and the first
 * existing folder wins.
 */
#include "app/services/checkout_folders.h"

#include <cstdlib>
#include <system_error>

#include "base/files/app_folders.h"
#include "base/resources/resource_location.h"
#include "base/resources/running_executable.h"

namespace qv::app::CheckoutFolders {
namespace {

namespace fs = std::filesystem;

// The folder itself and seven ancestors: enough for any build or bundle layout, and a bound
// on how far a search can wander up a foreign tree.
constexpr int kSearchDepth = 8;

bool isFolder(const fs::path& path) {
    std::error_code error;
    // The error_code overload returns false for a missing or unreadable path instead of throwing.
    return fs::is_directory(path, error);
}

std::optional<fs::path> firstExisting(std::initializer_list<std::optional<fs::path>> candidates) {
    for (const auto& candidate : candidates)
        if (candidate && isFolder(*candidate))
            return candidate;
    return std::nullopt;
}

}  // namespace

Hints Hints::current() {
    Hints hints;
    // Stored even when empty; resolveRepoRoot skips an empty value.
    if (const char* variable = std::getenv("QUORVEL_REPO_ROOT"))
        hints.repoRootVariable = variable;
#ifdef QV_CHECKOUT_ROOT
    hints.buildCheckout = fs::path(QV_CHECKOUT_ROOT);
#endif
    std::error_code error;
    // If the working folder cannot be read, that search start is simply left out.
    if (fs::path current = fs::current_path(error); !error)
        hints.searchStarts.push_back(current);
    const std::optional<fs::path> executable = resources::runningExecutable();
    if (executable)
        hints.searchStarts.push_back(executable->parent_path());
    if (const std::optional<fs::path> bundle = resources::locateResourceBundle())
        hints.resourceFolder = isFolder(*bundle) ? *bundle : bundle->parent_path();
    hints.applicationData = AppFolders::dataFolder();
    return hints;
}

bool looksLikeCheckout(const fs::path& folder) {
    return isFolder(folder / "integrations" / "figma-plugin") || isFolder(folder / "benchmarks" / "fixtures");
}

std::optional<fs::path> resolveRepoRoot(const Hints& hints) {
    // A variable that does not name a checkout is passed over and the next source is tried.
    if (hints.repoRootVariable && !hints.repoRootVariable->empty() && looksLikeCheckout(*hints.repoRootVariable))
        return fs::path(*hints.repoRootVariable);
    if (hints.buildCheckout && looksLikeCheckout(*hints.buildCheckout))
        return hints.buildCheckout;
    for (const fs::path& start : hints.searchStarts) {
        fs::path folder = start;
        // At most 8 folders per start: the start itself and 7 ancestors. The walk stops early at
        // the root, whose parent is itself.
        for (int tested = 0; tested < kSearchDepth; ++tested) {
            if (looksLikeCheckout(folder))
                return folder;
            if (folder.parent_path() == folder)
                break;
            folder = folder.parent_path();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> resolveFixturesDirectory(const Hints& hints) {
    const std::optional<fs::path> checkout = resolveRepoRoot(hints);
    // Resource and data folders come first, so shipped fixtures win over a checkout's. The
    // checkout is still resolved even when an earlier candidate exists.
    return firstExisting({hints.resourceFolder ? std::optional(*hints.resourceFolder / "fixtures") : std::nullopt,
                          hints.applicationData ? std::optional(*hints.applicationData / "fixtures") : std::nullopt,
                          checkout ? std::optional(*checkout / "benchmarks" / "fixtures") : std::nullopt});
}

std::optional<fs::path> resolveIntegrationDirectory(const Hints& hints, const std::string& name) {
    const std::optional<fs::path> checkout = resolveRepoRoot(hints);
    // The shipped integration is preferred over the checkout's copy.
    return firstExisting(
        {hints.resourceFolder ? std::optional(*hints.resourceFolder / "integrations" / name) : std::nullopt,
         checkout ? std::optional(*checkout / "integrations" / name) : std::nullopt});
}

}  // namespace qv::app::CheckoutFolders
