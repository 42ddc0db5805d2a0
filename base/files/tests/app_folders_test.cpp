/*
 * Checks AppFolders against environment values set through ScopedEnvironment with HOME=/home/u.
 * Absolute XDG variables are used as given, and each named file lands in its folder. Relative,
 * empty or unset variables fall back to the documented folders under the home folder.
 */
#include "base/files/app_folders.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
using namespace qv;

TEST(AppFolders, AbsoluteVariablesWinAndEachFileSitsInItsFolder) {
    const ScopedEnvironment home("HOME", "/home/u");
    const ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
    const ScopedEnvironment data("XDG_DATA_HOME", "/data");
    const ScopedEnvironment cache("XDG_CACHE_HOME", "/cache");
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/1");
    EXPECT_EQ(AppFolders::studioSettingsFile(), fs::path("/cfg/quorvel/studio.conf"));
    EXPECT_EQ(AppFolders::watchStateFile(), fs::path("/data/quorvel/watch_state.json"));
    EXPECT_EQ(AppFolders::stagingFolder(), fs::path("/cache/quorvel/staging"));
    // The runtime folder gets the program's folder name appended like the others.
    EXPECT_EQ(AppFolders::runtimeFolder(), fs::path("/run/user/1/quorvel"));
}

// Each fallback case appears once: relative, empty, unset (nullptr), and a bare relative name for
// the runtime folder.
TEST(AppFolders, UnsetEmptyOrRelativeVariablesFallBackUnderTheHomeFolder) {
    const ScopedEnvironment home("HOME", "/home/u");
    const ScopedEnvironment config("XDG_CONFIG_HOME", "relative/cfg");
    const ScopedEnvironment data("XDG_DATA_HOME", "");
    const ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(AppFolders::configFolder(), fs::path("/home/u/.config/quorvel"));
    EXPECT_EQ(AppFolders::dataFolder(), fs::path("/home/u/.local/share/quorvel"));
    EXPECT_EQ(AppFolders::cacheFolder(), fs::path("/home/u/.cache/quorvel"));
    // The runtime fallback goes through the cache folder, which here fell back as well.
    EXPECT_EQ(AppFolders::runtimeFolder(), fs::path("/home/u/.cache/quorvel/tmp"));
}

}  // namespace
