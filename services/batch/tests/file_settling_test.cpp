/*
 * Tests two things: the batch runner's wait for a dropped file to stop changing, and the directory
 * wakeup group that notices new files in watched roots. The wait is checked on present, absent and
 * empty files, on a file still growing or held open by a writer, and on waits ended by a stop or a
 * deletion. The wakeup group must ignore roots that do not exist, raise one flag per burst of
 * events, and stay quiet after stop.
 */
#include "services/batch/file_settling.h"

#include <fcntl.h>
#include <unistd.h>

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

TEST(FileStabilityTest, SettledAbsentAndEmptyFiles) {
    ScratchFolder scratch;
    const fs::path file = scratch.write("a.png", "bytes");
    // Even with a zero argument, a present file settles and a missing one does not.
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
        // The writer appends every 3 ms for the whole wait, so the file never stays the same.
        EXPECT_FALSE(waitForFileStability(file, 10));
    }
    {
        // Paused between two pieces, but still held open by its writer.
        std::ofstream out(file, std::ios::app);
        out << "piece" << std::flush;
        // Nothing grows here; the open writer alone keeps the file from settling.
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
    // A wait allowed 60 s must end early, and unsettled, once the stop comes at 50 ms.
    EXPECT_FALSE(waitForFileStability(file, 60'000, stop.get_token()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "a stop cuts the delay short";

    std::jthread remover([&] {
        std::this_thread::sleep_for(30ms);
        fs::remove(file);
    });
    // The file disappears during the wait, and the result is false.
    EXPECT_FALSE(waitForFileStability(file, 20));
}

TEST(WatchWakeupsTest, EventsInARootRaiseTheFlagOnceUntilStopped) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "root");
    DirectoryWakeupGroup group({scratch / "root", scratch / "missing"});
    // The missing root is skipped, so only one root is watched.
    EXPECT_EQ(group.watchedRootCount(), 1u);
    EXPECT_FALSE(group.consumeDirtyFlag());
    scratch.write("root/a.png", "x");
    scratch.write("root/b.png", "x");
    bool raised = false;
    // Polls for up to about 2 s for the flag to go up.
    for (int i = 0; i < 200 && !raised; ++i) {
        std::this_thread::sleep_for(10ms);
        raised = group.consumeDirtyFlag();
    }
    EXPECT_TRUE(raised);
    std::this_thread::sleep_for(100ms);
    // Two writes raised the flag once, and consuming it cleared it.
    EXPECT_FALSE(group.consumeDirtyFlag());
    group.stop();
    // Calling stop a second time must be harmless.
    group.stop();
    scratch.write("root/c.png", "x");
    std::this_thread::sleep_for(100ms);
    // After stop, new files raise nothing.
    EXPECT_FALSE(group.consumeDirtyFlag());
}

}  // namespace
}  // namespace qv
