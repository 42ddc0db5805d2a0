/*
 * Builds each folder from an XDG variable when that variable holds an absolute path, else from a
 * default under HomeFolder::path(). All of them except userDataHome then get the program's folder
 * name appended. The named files hang off these folders.
 */
#include "base/files/app_folders.h"

#include <cstdlib>

#include "base/files/home_folder.h"

namespace fs = std::filesystem;

namespace qv::AppFolders {

namespace {

constexpr const char* kProgramFolder = "quorvel";

fs::path baseFolder(const char* variable, const fs::path& underHome) {
    // An empty variable makes an empty path, which is not absolute, so it falls back like an unset
    // one.
    if (const char* value = std::getenv(variable); value && fs::path(value).is_absolute())
        return value;
    return HomeFolder::path() / underHome;
}

}  // namespace

fs::path configFolder() { return baseFolder("XDG_CONFIG_HOME", ".config") / kProgramFolder; }

fs::path userDataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }

fs::path dataFolder() { return userDataHome() / kProgramFolder; }

fs::path cacheFolder() { return baseFolder("XDG_CACHE_HOME", ".cache") / kProgramFolder; }

fs::path runtimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && fs::path(runtime).is_absolute())
        return fs::path(runtime) / kProgramFolder;
    // With no usable runtime folder, private files go under the cache folder, e.g.
    // ~/.cache/quorvel/tmp.
    return cacheFolder() / "tmp";
}

fs::path studioSettingsFile() { return configFolder() / "studio.conf"; }

fs::path watchStateFile() { return dataFolder() / "watch_state.json"; }

fs::path stagingFolder() { return cacheFolder() / "staging"; }

}  // namespace qv::AppFolders
