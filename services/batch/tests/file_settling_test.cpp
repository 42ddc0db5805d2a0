#include "services/batch/file_settling.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/sha.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "services/batch/watch_wakeups.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using BatchRunner::waitForFileStability;

std::string oneShotHex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char hex[2 * SHA256_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

TEST(FileDigestTest, StreamsTheWholeContent) {
    ScratchFolder scratch;
    EXPECT_EQ(BatchRunner::sha256Hex(scratch.write("empty", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    std::string large(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    EXPECT_EQ(BatchRunner::sha256Hex(scratch.write("large", large)), oneShotHex(large));
    EXPECT_THROW(BatchRunner::sha256Hex(scratch / "missing"), std::system_error);
}

TEST(FileStabilityTest, SettledAbsentAndEmptyFiles) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("a.png", "bytes");
    EXPECT_TRUE(waitForFileStability(file, 0));
    EXPECT_FALSE(waitForFileStability(scratch / "missing.png", 0));
    EXPECT_TRUE(waitForFileStability(file, 10));
    EXPECT_FALSE(waitForFileStability(scratch / "missing.png", 10));
    EXPECT_TRUE(waitForFileStability(scratch.write("empty.png", ""), 5)) << "an empty file that stays closed";
}

TEST(FileStabilityTest, AFileStillBeingWrittenIsNotSettled) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("growing.png", "x");
    {
        // Grows at every poll until the wait gives up.
        std::jthread writer([&](std::stop_token stop) {
            std::ofstream out(file, std::ios::app);
            while (!stop.stop_requested()) {
                out << "more" << std::flush;
                std::this_thread::sleep_for(3ms);
            }
        });
        EXPECT_FALSE(waitForFileStability(file, 10));
    }
    {
        // Paused between two pieces, but still held open by its writer.
        std::ofstream out(file, std::ios::app);
        out << "piece" << std::flush;
        EXPECT_FALSE(waitForFileStability(file, 10));
    }
    EXPECT_TRUE(waitForFileStability(file, 10)) << "closed, it settles";
}

TEST(FileStabilityTest, ADeletedFileOrAStopEndsTheWait) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("a.png", "x");
    std::ofstream holder(file, std::ios::app);  // keeps it from settling
    std::stop_source stop;
    std::jthread interrupter([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitForFileStability(file, 60'000, stop.get_token()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "a stop cuts the delay short";

    std::jthread remover([&] {
        std::this_thread::sleep_for(30ms);
        fs::remove(file);
    });
    EXPECT_FALSE(waitForFileStability(file, 20));
}

TEST(WatchWakeupsTest, EventsInARootRaiseTheFlagOnceUntilStopped) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "root");
    DirectoryWakeupGroup group({scratch / "root", scratch / "missing"});
    EXPECT_EQ(group.watchedRootCount(), 1u);
    EXPECT_FALSE(group.consumeDirtyFlag());
    scratch.write("root/a.png", "x");
    scratch.write("root/b.png", "x");
    bool raised = false;
    for (int i = 0; i < 200 && !raised; ++i) {
        std::this_thread::sleep_for(10ms);
        raised = group.consumeDirtyFlag();
    }
    EXPECT_TRUE(raised);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(group.consumeDirtyFlag());
    group.stop();
    group.stop();
    scratch.write("root/c.png", "x");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(group.consumeDirtyFlag());
}

}  // namespace
}  // namespace qv
