/*
 * Tests where the bridge discovery file is placed, that writing replaces it whole, that reading
 * rejects incomplete records and symbolic links, and that only the server with a matching pid and
 * token may remove it. Environment variables are swapped per scope with ScopedEnvironment, and
 * each test works inside its own ScratchFolder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "cli/tests/scratch_folder.h"
#include "core/bridge/discovery/bridge_discovery.h"
#include "core/bridge/discovery/user_folders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
  public:
    // Saves the old value before changing it; a null value unsets the variable. Only the name
    // pointer is kept, so it must outlive this object.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Restores the saved value, or unsets the variable if it had none.
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

BridgeDiscoveryInfo record(std::int64_t port, std::string token) {
    // 4242 is the pid that the removal tests later pass as the owner.
    return {"127.0.0.1", port, "http://127.0.0.1:" + std::to_string(port), std::move(token), 4242, "1.0.0"};
}

TEST(BridgeDiscoveryTest, TheFileLivesInTheRuntimeFolderElseUnderTheHomeFolder) {
    ScratchFolder scratch;
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
        EXPECT_EQ(BridgeDiscovery::defaultBridgeFileURL(), scratch.path() / "quorvel" / "bridge.json");
    }
    ScopedEnvironment home("HOME", "/home/someone");
    // An unset runtime folder and a relative one both fall back to the home folder.
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run"}) {
        ScopedEnvironment unset("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(BridgeDiscovery::defaultBridgeFileURL(), fs::path("/home/someone/.local/share/quorvel/bridge.json"));
    }
    EXPECT_EQ(UserFolders::expandingTilde("~/a.png"), fs::path("/home/someone/a.png"));
    // Only a bare "~" is expanded; "~other" stays as written.
    EXPECT_EQ(UserFolders::expandingTilde("~other/a.png"), fs::path("~other/a.png"));
}

TEST(BridgeDiscoveryTest, WritingReplacesTheRecordAndReadingNeedsEveryKey) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "a" / "b" / "bridge.json";
    BridgeDiscovery::writeBridgeFile(file, record(1000, "aa"));
    BridgeDiscovery::writeBridgeFile(file, record(2000, "bb"));
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file), record(2000, "bb"));
    // The folder that writing creates must be owner-only.
    EXPECT_EQ(fs::status(scratch.path() / "a").permissions(), fs::perms::owner_all);
    // After two writes the folder holds just the file, so replacing leaves nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    // This record lacks the version key, so reading must give nothing.
    std::ofstream(file) << R"({"host": "127.0.0.1", "port": 1, "url": "u", "token": "t", "pid": 1})";
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(file));
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(scratch.path() / "missing.json"));
}

TEST(BridgeDiscoveryTest, ASymbolicLinkIsNeitherReadNorReplaced) {
    ScratchFolder scratch;
    const fs::path real = scratch.path() / "real.json";
    BridgeDiscovery::writeBridgeFile(real, record(1000, "aa"));
    const fs::path link = scratch.path() / "bridge.json";
    fs::create_symlink(real, link);
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(link));
    // Removal through the link is refused and the real file is kept.
    EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(link, 4242, "aa"));
    EXPECT_TRUE(fs::exists(real));
}

TEST(BridgeDiscoveryTest, OnlyTheOwningServerRemovesTheFile) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "bridge.json";
    BridgeDiscovery::writeBridgeFile(file, record(1000, "aa"));
    // A wrong token, then a wrong pid, each leave the file in place.
    EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(file, 4242, "bb"));
    EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(file, 1, "aa"));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(BridgeDiscovery::removeBridgeFileIfOwned(file, 4242, "aa"));
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace qv
