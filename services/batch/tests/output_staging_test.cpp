/*
 * Tests two pieces of the batch output path: the output stager, which holds outputs aside until
 * commit puts them in the output folder, and runSideBySide, which runs indexed tasks at once and
 * returns one failure slot per index. The stager tests expect that an uncommitted stager leaves
 * the earlier file and no extra entries, that commit returns the paths in list order, duplicates
 * included, and that a staging failure throws before any existing file changes. The side-by-side
 * tests cover run counts, failure positions, zero tasks, nested calls among tasks that wait on
 * each other, and helper reuse.
 */
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "services/batch/output_stager.h"
#include "engine/export/side_by_side.h"
#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Counts the entries directly inside the folder, files and subfolders alike, without recursing, so
// any leftover staging file shows up in the count.
std::size_t entriesIn(const fs::path& folder) {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The format is always svg, even for a name like b.dxf; these tests check only the returned paths
// and the written bytes.
RenderedArtifact artifact(const std::string& filename, const std::string& text) {
    return {BatchOutputFormat::svg, filename, {text.begin(), text.end()}, false};
}

TEST(OutputStager, NothingIsInPlaceUntilCommitAndNothingStaysWithoutIt) {
    ScratchFolder scratch;
    const fs::path earlier = scratch.write("out/a.svg", "earlier");
    {
        // The stager lives only in this block, so its destructor has run before the checks after
        // the block.
        BatchRunner::OutputStager outputs(scratch / "out");
        outputs.stage("a.svg", {'n', 'e', 'w'});
        outputs.stage("b.svg", {'b'});
        EXPECT_EQ(ScratchFolder::read(earlier), "earlier");
    }
    EXPECT_EQ(ScratchFolder::read(earlier), "earlier");
    // Only the earlier a.svg may remain: the uncommitted b.svg and every temporary file must be
    // gone once the stager is destroyed.
    EXPECT_EQ(entriesIn(scratch / "out"), 1u) << "an output never committed leaves no temporary file";
}

TEST(OutputStager, CommitStagesWhatIsMissingAndWritesEachArtifactInListOrder) {
    ScratchFolder scratch;
    BatchRunner::OutputStager outputs(scratch / "out");
    outputs.stage("a.svg", {'a'});
    const std::vector<std::string> written =
        outputs.commit({artifact("a.svg", "a"), artifact("b.dxf", "b"), artifact("a.svg", "a")});
    EXPECT_EQ(written, (std::vector<std::string>{(scratch / "out/a.svg").string(), (scratch / "out/b.dxf").string(),
                                                 (scratch / "out/a.svg").string()}));
    EXPECT_EQ(ScratchFolder::read(scratch / "out/a.svg"), "a");
    EXPECT_EQ(ScratchFolder::read(scratch / "out/b.dxf"), "b");
    // The duplicate a.svg still yields one file, and no staging file is left behind.
    EXPECT_EQ(entriesIn(scratch / "out"), 2u);
}

TEST(OutputStager, AnOutputThatCannotBeStagedFailsTheCommitBeforeAnythingIsReplaced) {
    ScratchFolder scratch;
    const fs::path earlier = scratch.write("out/a.svg", "earlier");
    fs::create_directories(scratch / "out/b.svg");  // a folder where an output should go
    BatchRunner::OutputStager outputs(scratch / "out");
    // a.svg comes first in the list, so this checks that the failure on b.svg stops the commit
    // before a.svg's new bytes replace the earlier ones.
    EXPECT_THROW(outputs.commit({artifact("a.svg", "new"), artifact("b.svg", "b")}), std::system_error);
    EXPECT_EQ(ScratchFolder::read(earlier), "earlier");
}

TEST(SideBySide, EachTaskRunsOnceAndItsFailureIsReportedAtItsIndex) {
    // Atomic counters because tasks may run on different threads.
    std::vector<std::atomic<int>> runs(6);
    // Odd indices throw; the runner must catch each exception and keep it at that task's index
    // rather than let it escape.
    const auto failures = runSideBySide(runs.size(), [&](std::size_t i) {
        ++runs[i];
        if (i % 2 == 1)
            throw std::runtime_error("task " + std::to_string(i));
    });
    ASSERT_EQ(failures.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i], 1);
        // Failures must be non-null at exactly indices 1, 3 and 5.
        EXPECT_EQ(failures[i] != nullptr, i % 2 == 1) << i;
    }
    // With zero tasks the callback must never run, or FAIL fires, and the result is empty.
    EXPECT_TRUE(runSideBySide(0, [](std::size_t) { FAIL(); }).empty());
}

TEST(SideBySide, TasksThatWaitForEachOtherAndStartTasksOfTheirOwnAllRun) {
    // Every task waits until all have started: a runner that queued any of them would hang here.
    constexpr std::size_t kTasks = 12;
    std::atomic<std::size_t> started = 0;
    std::atomic<std::size_t> innerRuns = 0;
    const auto failures = runSideBySide(kTasks, [&](std::size_t) {
        ++started;
        // This loop ends only once all 12 tasks have started at the same time.
        while (started < kTasks)
            std::this_thread::yield();
        // A nested call from inside a running task must also complete while the outer tasks hold
        // their threads.
        runSideBySide(3, [&](std::size_t) { ++innerRuns; });
    });
    for (const auto& failure : failures)
        EXPECT_EQ(failure, nullptr);
    // 12 tasks with 3 inner runs each gives 36.
    EXPECT_EQ(innerRuns, 3 * kTasks);
}

TEST(SideBySide, HelperThreadsAreKeptForTheNextCall) {
    const auto helperThreads = [] {
        std::mutex lock;
        std::set<std::thread::id> ids;
        runSideBySide(4, [&](std::size_t i) {
            // Held long enough that no helper finishes before the others are handed out.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Only indices 1 to 3 record their thread; the test expects three distinct ids.
            if (i > 0) {
                std::lock_guard guard(lock);
                ids.insert(std::this_thread::get_id());
            }
        });
        return ids;
    };
    const auto first = helperThreads();
    EXPECT_EQ(first.size(), 3u);
    // A second call must record the same three thread ids, so the helpers were kept rather than
    // created again.
    EXPECT_EQ(helperThreads(), first);
}

}  // namespace
}  // namespace qv
