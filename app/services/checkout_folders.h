#pragma once
// Where the studio finds the folders a development checkout holds (the sample images, the
// design-tool plug-in) and the same folders when they ship in the resource folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::app::CheckoutFolders {

// What the lookup starts from; current() fills it in from the running process.
struct Hints {
    std::optional<std::string> repoRootVariable;            // QUORVEL_REPO_ROOT
    std::optional<std::filesystem::path> buildCheckout;     // the checkout this build was made from
    std::vector<std::filesystem::path> searchStarts;        // the current folder, the executable's folder
    std::optional<std::filesystem::path> resourceFolder;    // the resource folder beside the executable
    std::optional<std::filesystem::path> applicationData;   // the program's own data folder

    static Hints current();
};

// A folder holding "integrations/figma-plugin" or "benchmarks/fixtures".
bool looksLikeCheckout(const std::filesystem::path& folder);

// The variable when set and naming a checkout; else the build's checkout when it still is one;
// else from each search start the folder itself and its ancestors, 8 folders in all, the first
// that is a checkout.
std::optional<std::filesystem::path> resolveRepoRoot(const Hints& hints);
// The first existing of: the resource folder's "fixtures", the data folder's "fixtures", the
// checkout's "benchmarks/fixtures".
std::optional<std::filesystem::path> resolveFixturesDirectory(const Hints& hints);
// The first existing of: the resource folder's "integrations/<name>", the checkout's.
std::optional<std::filesystem::path> resolveIntegrationDirectory(const Hints& hints, const std::string& name);

}  // namespace qv::app::CheckoutFolders
