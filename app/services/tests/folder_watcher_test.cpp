// The folder watcher on temporary folders: what the first pass hands over, what later scans hand
// over (settled files, once; touched files never), what a stop or a quit leaves for the next
// watch, and how it reports a state file, a folder or names it cannot use.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "app/services/polling_folder_watcher.h"
#include "app/services/tests/event_loop.h"
#include "base/files/text_file.h"
#include "tests/support/scratch_folder.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;
using Milliseconds = std::chrono::milliseconds;

// Polls five times a second, so the tests wait less; files settle as in the studio.
const PollingFolderWatcher::Timing kQuickPolls{Milliseconds(200), 250, Milliseconds(50)};

// Every watcher made here shares one state file in the scratch folder, so a watcher made later in
// the same test reads what an earlier one recorded.
class FolderWatcherTest : public ::testing::Test {
  protected:
    std::unique_ptr<PollingFolderWatcher> makeWatcher() const {
        return std::make_unique<PollingFolderWatcher>(stateFile(), kQuickPolls);
    }
    // Each call of the callback is kept as its own list of names relative to the root, so tests
    // can tell one batch from several and see their order.
    bool startOn(PollingFolderWatcher& watcher, bool processExisting) {
        return watcher.start(root(), true, std::nullopt, processExisting, [this](const std::vector<fs::path>& files) {
            handOvers.push_back({});
            for (const fs::path& file : files) handOvers.back().push_back(file.lexically_relative(root()).string());
        });
    }
    // Canonicalises only the scratch path, since "watched" may not exist yet; the result then
    // compares equal to watchedURL() and to problem roots even when scratch is reached through a
    // link.
    fs::path root() const { return fs::canonical(scratch.path()) / "watched"; }
    fs::path stateFile() const { return scratch / "state" / "watch_state.json"; }
    // Creates any missing parent folders first, so nested names such as "sub/c.jpg" can be written
    // in one call.
    fs::path put(const std::string& name, const std::string& content = "image bytes") const {
        const fs::path file = root() / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    // Joins every hand-over in the order they came, for tests that care about names rather than
    // batches.
    std::vector<std::string> allHandedOver() const {
        std::vector<std::string> all;
        for (const auto& call : handOvers) all.insert(all.end(), call.begin(), call.end());
        return all;
    }

    ScratchFolder scratch;
    std::vector<std::vector<std::string>> handOvers;
};

// Expected: only image names are handed over, with the extension's case ignored and hidden files,
// "quorvel_out" and the text file left out, sorted so "a.PNG" comes before "b.png".
TEST_F(FolderWatcherTest, ExistingImagesAreHandedOverBeforeStartReturnsAndOnlyEndedOnesCountAsKnownLater) {
    put("b.png");
    put("a.PNG");
    put("sub/c.jpg");
    put(".hidden.png");
    put("quorvel_out/output.png");
    put("notes.txt");
    {
        auto watcher = makeWatcher();
        ASSERT_TRUE(startOn(*watcher, true));
        // One batch is recorded before start returns, so the first pass runs synchronously inside
        // start.
        ASSERT_EQ(handOvers.size(), 1u);
        EXPECT_EQ(handOvers[0], (std::vector<std::string>{"a.PNG", "b.png", "sub/c.jpg"}));
        EXPECT_EQ(watcher->processedCount(), 3);
        EXPECT_EQ(watcher->watchedURL(), root());
        // Only a is marked ended; the watcher is destroyed at the end of the block with b and c
        // still unmarked.
        watcher->conversionEnded(root() / "a.PNG");
    }  // the studio quits with b and c still queued

    handOvers.clear();
    auto again = makeWatcher();
    ASSERT_TRUE(startOn(*again, true));
    // A new watcher on the same state file hands over again the two files that were never marked
    // ended.
    EXPECT_EQ(allHandedOver(), (std::vector<std::string>{"b.png", "sub/c.jpg"}));

    handOvers.clear();
    auto baseline = makeWatcher();
    // With processExisting false, files already present are taken as the baseline and nothing is
    // handed over.
    ASSERT_TRUE(startOn(*baseline, false));
    EXPECT_TRUE(handOvers.empty());
}

TEST_F(FolderWatcherTest, ATouchAloneHandsOverNothingAndAChangedFileIsHandedOverOnce) {
    const fs::path touched = put("touched.png", "same content");
    const fs::path changed = put("changed.png", "old content");
    auto watcher = makeWatcher();
    ASSERT_TRUE(startOn(*watcher, true));
    watcher->conversionEnded(touched);
    watcher->conversionEnded(changed);
    handOvers.clear();

    // Moves only the modification time forward by five seconds; the content stays the same.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(5));
    std::ofstream(changed, std::ios::binary) << "new and longer content";
    ASSERT_TRUE(processEventsUntil([&] { return !handOvers.empty(); }));
    // After the first hand-over, waits a further 1.5 s so that any second hand-over of either file
    // would still be caught.
    processEventsFor(Milliseconds(1500));
    EXPECT_EQ(allHandedOver(), std::vector<std::string>{"changed.png"});
}

TEST_F(FolderWatcherTest, AFileWrittenInThreePartsIsHandedOverOnceAndWhole) {
    fs::create_directories(root());
    auto watcher = makeWatcher();
    std::uintmax_t sizeWhenHanded = 0;
    watcher->start(root(), true, std::nullopt, true, [&](const std::vector<fs::path>& files) {
        handOvers.push_back({files.front().filename().string()});
        sizeWhenHanded = fs::file_size(files.front());
    });

    const std::string part(40000, 'x');
    // Raw open and write keep one descriptor open across the three parts, so the file grows in
    // steps of 40000 bytes between polls.
    const int fd = ::open((root() / "copied.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(::write(fd, part.data(), part.size()), ssize_t(part.size()));
        processEventsFor(Milliseconds(100));
    }
    ::close(fd);

    ASSERT_TRUE(processEventsUntil([&] { return !handOvers.empty(); }));
    processEventsFor(Milliseconds(1500));
    EXPECT_EQ(allHandedOver(), std::vector<std::string>{"copied.png"});
    // The hand-over must see all three parts: 3 × 40000 = 120000 bytes.
    EXPECT_EQ(sizeWhenHanded, 3 * part.size());
}

TEST_F(FolderWatcherTest, AFileStillGrowingWhenTheWaitGivesUpIsLeftForALaterScan) {
    fs::create_directories(root());
    auto watcher = makeWatcher();
    ASSERT_TRUE(startOn(*watcher, true));

    std::atomic<bool> writing = true;
    // Appends 10 bytes every 100 ms, 35 times, so the file keeps growing for about 3.5 s and the
    // watcher's wait gives up before it stops.
    std::thread writer([&] {
        const int fd = ::open((root() / "growing.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (int i = 0; i < 35; ++i) {
            (void)!::write(fd, "0123456789", 10);
            std::this_thread::sleep_for(Milliseconds(100));
        }
        ::close(fd);
        writing = false;
    });
    // Ends when the writer finishes or when something is handed over early, whichever comes first.
    processEventsUntil([&] { return !writing || !handOvers.empty(); });
    writer.join();
    EXPECT_TRUE(handOvers.empty()) << "handed over while still growing";

    ASSERT_TRUE(processEventsUntil([&] { return !handOvers.empty(); }));
    processEventsFor(Milliseconds(1000));
    EXPECT_EQ(allHandedOver(), std::vector<std::string>{"growing.png"});
}

TEST_F(FolderWatcherTest, AStopDuringAScanLeavesTheFilesItDidNotHandOverForTheNextWatch) {
    fs::create_directories(root());
    auto watcher = makeWatcher();
    ASSERT_TRUE(startOn(*watcher, true));
    // The scan waits on the first file, which a writer holds open, and never reaches the second.
    const int fd = ::open((root() / "a-open.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(fd, "partial", 7), 7);
    put("b-done.png");
    processEventsFor(Milliseconds(600));
    // The stop comes before the descriptor is closed, so a.png never settles while this watcher is
    // running.
    watcher->stop();
    ::close(fd);
    // Gives any late hand-over 300 ms to show up before the test checks that none came.
    processEventsFor(Milliseconds(300));
    EXPECT_TRUE(handOvers.empty());
    EXPECT_FALSE(watcher->isWatching());

    auto next = makeWatcher();
    ASSERT_TRUE(startOn(*next, true));
    // The next watch hands over both files in name order, the one the scan was waiting on and the
    // one it never reached.
    EXPECT_EQ(allHandedOver(), (std::vector<std::string>{"a-open.png", "b-done.png"}));
}

TEST_F(FolderWatcherTest, AnUndecodableStateFileIsKeptAsBadAndTheWatchGoesOn) {
    fs::create_directories(stateFile().parent_path());
    std::ofstream(stateFile()) << "{ not json";
    put("a.png");

    auto watcher = makeWatcher();
    // The undecodable file is set aside as ".bad" with its content unchanged when the watcher is
    // constructed, before start is called.
    EXPECT_EQ(Files::readTextFile(stateFile().string() + ".bad"), "{ not json");
    ASSERT_TRUE(startOn(*watcher, true));
    EXPECT_EQ(allHandedOver(), std::vector<std::string>{"a.png"});
    watcher->conversionEnded(root() / "a.png");
    const std::string saved = Files::readTextFile(stateFile());
    // After an ended conversion the rewritten state records the file's name together with a
    // content digest field.
    EXPECT_NE(saved.find("\"sha256Prefix\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"a.png\""), std::string::npos) << saved;
}

// Opening a FIFO for reading blocks until a writer appears, so the test expects construction to
// return with the FIFO moved aside instead.
TEST_F(FolderWatcherTest, AFIFOInPlaceOfTheStateFileIsSetAsideWithoutWaitingForAWriter) {
    fs::create_directories(stateFile().parent_path());
    ASSERT_EQ(mkfifo(stateFile().c_str(), 0600), 0);
    put("a.png");

    auto watcher = makeWatcher();
    EXPECT_TRUE(fs::is_fifo(stateFile().string() + ".bad"));
    ASSERT_TRUE(startOn(*watcher, true));
    EXPECT_EQ(allHandedOver(), std::vector<std::string>{"a.png"});
}

TEST_F(FolderWatcherTest, AFolderThatVanishesIsReportedOnceAndStopsTheWatch) {
    put("a.png");
    auto watcher = makeWatcher();
    std::vector<FolderWatchProblem> problems;
    QObject::connect(watcher.get(), &FolderWatcher::problemFound,
                     [&](const FolderWatchProblem& problem) { problems.push_back(problem); });
    ASSERT_TRUE(startOn(*watcher, false));

    fs::remove_all(root());
    ASSERT_TRUE(processEventsUntil([&] { return !problems.empty(); }));
    // Waits another 800 ms after the first report to show that the missing folder is reported
    // exactly once.
    processEventsFor(Milliseconds(800));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, FolderWatchProblem::Kind::folderUnavailable);
    EXPECT_EQ(problems[0].root, root());
    EXPECT_FALSE(watcher->isWatching());
    // After the watch stops, starting again on the missing root returns false.
    EXPECT_FALSE(startOn(*watcher, true));
}

TEST_F(FolderWatcherTest, NamesThatAreNotUTF8AndLinkLoopsAreReportedOnceAndTheRestIsWatched) {
    put("good.png");
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so this name cannot be decoded.
    put(std::string("bad-\xff\xfe.png"));
    fs::create_directories(root() / "loops");
    // Two links that point at each other make both entries loops.
    fs::create_symlink("loop-b", root() / "loops" / "loop-a");
    fs::create_symlink("loop-a", root() / "loops" / "loop-b");
    auto watcher = makeWatcher();
    std::vector<FolderWatchProblem> problems;
    QObject::connect(watcher.get(), &FolderWatcher::problemFound,
                     [&](const FolderWatchProblem& problem) { problems.push_back(problem); });

    ASSERT_TRUE(startOn(*watcher, true));
    processEventsFor(Milliseconds(800));
    EXPECT_EQ(allHandedOver(), std::vector<std::string>{"good.png"});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, FolderWatchProblem::Kind::entriesSkipped);
    // The skipped names and loops arrive together in one entriesSkipped report with both counts,
    // and the watch goes on.
    EXPECT_NE(problems[0].message.find("1 file name(s) that are not UTF-8"), std::string::npos) << problems[0].message;
    EXPECT_NE(problems[0].message.find("2 symbolic-link loop(s)"), std::string::npos) << problems[0].message;
    EXPECT_TRUE(watcher->isWatching());
}

}  // namespace
}  // namespace qv::app::testing
