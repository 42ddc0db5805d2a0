/*
 * Tests where the discovery record lives and how it is written, read and removed, on real files in
 * scratch folders. writeRaw and recordText build by hand records the writer would never produce,
 * and each such test checks that readBridgeFile gives nothing for them. Records meant to pass
 * carry this process's pid, since the reader accepts only a live process of this user.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "services/discovery/bridge_discovery.h"
#include "base/files/home_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/special_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Readers accept only a record whose pid is alive, so the tests publish this process.
BridgeDiscoveryInfo record(std::int64_t port, std::string token) {
    // The url equals loopbackURL(port), so a record read back compares equal to the one written.
    return {"127.0.0.1", port, "http://127.0.0.1:" + std::to_string(port), std::move(token), ::getpid(), "1.0.0"};
}

// The file is created with whatever mode the umask gives and then set to the mode the case needs,
// by default 0600, which the reader accepts.
void writeRaw(const fs::path& file, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(file) << text;
    fs::permissions(file, perms);
}

// Port and pid are pasted in as raw JSON, so a case can put text, fractions or negatives there;
// the default url points away from the loopback address, so a test can see it replaced.
std::string recordText(const std::string& port, const std::string& pid, const std::string& url = "http://evil.example:80") {
    return R"({"host": "127.0.0.1", "port": )" + port + R"(, "url": ")" + url + R"(", "token": "t", "pid": )" + pid +
           R"(, "version": "1.0.0"})";
}

TEST(BridgeDiscoveryTest, TheFileLivesInTheRuntimeFolderElseUnderTheHomeFolder) {
    ScratchFolder scratch;
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
        EXPECT_EQ(BridgeDiscovery::defaultBridgeFileURL(), scratch.path() / "quorvel" / "bridge.json");
    }
    ScopedEnvironment home("HOME", "/home/someone");
    // With no value and with a relative one, the default falls back under the home folder.
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run"}) {
        ScopedEnvironment unset("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(BridgeDiscovery::defaultBridgeFileURL(), fs::path("/home/someone/.local/share/quorvel/bridge.json"));
    }
    EXPECT_EQ(HomeFolder::expandingTilde("~/a.png"), fs::path("/home/someone/a.png"));
    // Only a bare tilde expands; ~other is left as written.
    EXPECT_EQ(HomeFolder::expandingTilde("~other/a.png"), fs::path("~other/a.png"));
}

TEST(BridgeDiscoveryTest, WritingReplacesTheRecordAndReadingNeedsEveryKey) {
    ScratchFolder scratch;
    // Two missing folder levels make the writer create a chain of folders.
    const fs::path file = scratch.path() / "a" / "b" / "bridge.json";
    BridgeDiscovery::writeBridgeFile(file, record(1000, "aa"));
    BridgeDiscovery::writeBridgeFile(file, record(2000, "bb"));
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(file), record(2000, "bb"));
    EXPECT_EQ(fs::status(scratch.path() / "a").permissions(), fs::perms::owner_all);
    // Exactly one entry remains: the second write replaced the first and left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    // This record has no version key.
    writeRaw(file, R"({"host": "127.0.0.1", "port": 1, "url": "u", "token": "t", "pid": 1})");
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(file));
    // A missing file gives nothing rather than an exception.
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(scratch.path() / "missing.json"));
}

TEST(BridgeDiscoveryTest, ASymbolicLinkIsNeitherReadNorReplaced) {
    ScratchFolder scratch;
    const fs::path real = scratch.path() / "real.json";
    BridgeDiscovery::writeBridgeFile(real, record(1000, "aa"));
    const fs::path link = scratch.path() / "bridge.json";
    fs::create_symlink(real, link);
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(link));
    // Removal reads through the same link-refusing open, so it declines too and the link's target
    // survives.
    EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(link, ::getpid(), "aa"));
    EXPECT_TRUE(fs::exists(real));
}

TEST(BridgeDiscoveryTest, ASpecialFileInTheRecordsPlaceIsPassedOverAtOnce) {
    ScratchFolder scratch;
    const fs::path fifoFolder = scratch.path() / "fifo";
    fs::create_directories(fifoFolder);
    fs::permissions(fifoFolder, fs::perms::owner_all);
    // Opening a FIFO no one writes to for reading would wait for a writer; the reader must return
    // without waiting.
    const testing::UnwrittenFifo fifo(fifoFolder / "bridge.json");
    const fs::path zeroFolder = scratch.path() / "zero";
    fs::create_directories(zeroFolder);
    fs::permissions(zeroFolder, fs::perms::owner_all);
    testing::linkToEndlessDevice(zeroFolder / "bridge.json");
    // A FIFO stands where the folder should be, so O_DIRECTORY turns it away before any file is
    // opened.
    const testing::UnwrittenFifo fifoAsFolder(scratch.path() / "folder");
    for (const fs::path& file : {fifoFolder / "bridge.json", zeroFolder / "bridge.json",
                                 scratch.path() / "folder" / "bridge.json"}) {
        EXPECT_FALSE(BridgeDiscovery::readBridgeFile(file)) << file;
        EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(file, ::getpid(), "aa")) << file;
    }
    EXPECT_FALSE(fifo.releasedAReader());
    EXPECT_FALSE(fifoAsFolder.releasedAReader());
    // The server still publishes over whatever stands there.
    BridgeDiscovery::writeBridgeFile(fifoFolder / "bridge.json", record(1000, "aa"));
    // renameat replaced the FIFO with the record, so the read now succeeds.
    EXPECT_EQ(BridgeDiscovery::readBridgeFile(fifoFolder / "bridge.json"), record(1000, "aa"));
}

TEST(BridgeDiscoveryTest, OnlyTheOwningServerRemovesTheFile) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "bridge.json";
    BridgeDiscovery::writeBridgeFile(file, record(1000, "aa"));
    EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(file, ::getpid(), "bb"));
    // pid 1 is not this process, so a matching token alone does not remove the file.
    EXPECT_FALSE(BridgeDiscovery::removeBridgeFileIfOwned(file, 1, "aa"));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(BridgeDiscovery::removeBridgeFileIfOwned(file, ::getpid(), "aa"));
    EXPECT_FALSE(fs::exists(file));
}

TEST(BridgeDiscoveryTest, TheAddressIsRebuiltFromThePortAndTheUrlIsNeverTrusted) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "bridge.json";
    writeRaw(file, recordText("8123", std::to_string(::getpid())));
    const auto read = BridgeDiscovery::readBridgeFile(file);
    ASSERT_TRUE(read);
    // recordText's default url pointed elsewhere; the reader rebuilt it from the port.
    EXPECT_EQ(read->url, "http://127.0.0.1:8123");
    EXPECT_EQ(read->port, 8123);
}

TEST(BridgeDiscoveryTest, RecordsThatCannotBeTrustedAreNotUsed) {
    const std::string live = std::to_string(::getpid());
    const auto owner = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* why;
        std::string text;
        fs::perms perms;
    };
    // Each case breaks one rule the reader keeps, with everything else valid.
    const std::vector<Case> cases = {
        {"readable by others", recordText("8123", live), owner | fs::perms::group_read | fs::perms::others_read},
        {"writable by the group", recordText("8123", live), owner | fs::perms::group_write},
        {"port zero", recordText("0", live), owner},
        {"port above 65535", recordText("65536", live), owner},
        {"fractional port", recordText("8123.5", live), owner},
        {"port as text", recordText("\"8123\"", live), owner},
        {"pid of no process", recordText("8123", "2147483646"), owner},
        {"pid zero", recordText("8123", "0"), owner},
        {"negative pid", recordText("8123", "-1"), owner},
        {"not JSON", "{", owner},
    };
    for (const Case& c : cases) {
        // A fresh scratch folder per case keeps one case's file from affecting the next.
        ScratchFolder scratch;
        const fs::path file = scratch.path() / "bridge.json";
        writeRaw(file, c.text, c.perms);
        EXPECT_FALSE(BridgeDiscovery::readBridgeFile(file)) << c.why;
    }
}

TEST(BridgeDiscoveryTest, APidOfAnotherUsersProcessIsStale) {
    // As root, pid 1 belongs to the effective user and would count as live, so the test cannot
    // show the refusal.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root owns pid 1 itself";
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "bridge.json";
    writeRaw(file, recordText("8123", "1"));
    EXPECT_FALSE(BridgeDiscovery::readBridgeFile(file));
}

}  // namespace
}  // namespace qv
