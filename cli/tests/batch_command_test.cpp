/*
 * Runs the quorvel executable as a child process in scratch folders to check the batch command end
 * to end: bad options, dry runs, every output format and skipping, failures, names that are not
 * UTF-8, an unwritable manifest, FIFOs in the program's own file places, watching, and conversion
 * through a loopback bridge double. One helper points XDG_RUNTIME_DIR at a private folder for a
 * test's lifetime; the other keeps a process running while the test polls its output and signals
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/batch/tests/batch_test_support.h"
#include "services/batch/tests/loopback_bridge_double.h"
#include "services/discovery/bridge_discovery.h"
#include "tests/support/special_files.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::MatchesRegex;

// Splits on newlines; a last line without a newline is still kept, and a closing newline adds no
// empty entry.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A bridge discovery folder of the test's own, so no bridge of the machine is ever asked.
class PrivateRuntimeFolder {
  public:
    explicit PrivateRuntimeFolder(const fs::path& folder) {
        // The previous value is kept so the destructor can restore it, or unset the variable when
        // there was none.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~PrivateRuntimeFolder() { old_ ? ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR"); }

  private:
    std::optional<std::string> old_;
};

// A quorvel process that runs while the test acts on it; its output goes to files.
class RunningQuorvel {
  public:
    RunningQuorvel(const std::vector<std::string>& arguments, const fs::path& folder)
        : out_(folder / ".watch-out"),
          err_(folder / ".watch-err"),
          pid_(spawnProcess(QUORVEL_EXECUTABLE, QUORVEL_EXECUTABLE, arguments, folder, out_, err_)) {}
    ~RunningQuorvel() {
        // A process never reaped, including one that wait gave up on, is killed and reaped so it
        // does not outlive the test.
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string out() const { return ScratchFolder::read(out_); }
    // Waits up to 20 s for the output to hold `count` lines containing `text`.
    bool waitForLines(const std::string& text, std::size_t count) const {
        // 2000 polls of 10 ms make the 20 s limit; each poll recounts over the whole output, so a
        // line counts once however often it is read.
        for (int i = 0; i < 2000; ++i) {
            std::size_t found = 0;
            for (const std::string& line : linesOf(out()))
                found += line.find(text) != std::string::npos;
            if (found >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void interrupt() const { ::kill(pid_, SIGINT); }
    // The exit code, or 128 + the signal that ended it; -1 when it did not end within 20 s.
    int wait() {
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            // WNOHANG lets the loop poll instead of blocking; setting finished_ keeps the
            // destructor from signalling a pid already reaped.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                finished_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

  private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    bool finished_ = false;
};

TEST(BatchCommandTest, BadOptionsAndMissingImagesFailBeforeAnythingIsWritten) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "empty");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Each case must fail with exit code 1 and a message starting with the expected text; the
    // third uses an existing folder that holds no images.
    const std::vector<Case> cases = {
        {{"batch", "in", "--formats", "svg,Gif"},
         "Error: Unsupported format 'Gif'. Expected one of: svg, cut-svg, dxf, eps, pdf, png, tsx, vue, swift, "
         "separations.\n"},
        {{"batch", "in", "--mode", "slow", "--formats", "Gif"}, "Error: Invalid --mode 'slow'"},
        {{"batch", "empty", "--no-daemon"}, "Error: No supported image files found in provided inputs.\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = runQuorvel(c.arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << c.error;
        EXPECT_THAT(result.err, testing::StartsWith(c.error));
        // quorvel_out is the default output folder, so its absence shows nothing was written.
        EXPECT_FALSE(fs::exists(scratch / "quorvel_out")) << c.error;
    }
}

TEST(BatchCommandTest, ADryRunPrintsSortedPlannedLinesAndWritesNothing) {
    ScratchFolder scratch;
    qv::testing::writeTestPNG(scratch / "dogs/a.png");
    qv::testing::writeTestPNG(scratch / "cats/a.png");
    // The dogs image is written first, so the sorted order of the planned lines cannot come from
    // creation order.
    const ProcessResult result =
        runQuorvel({"batch", "cats", "dogs", "-r", "--dry-run", "--json", "--no-daemon"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    // The JSON output escapes the slash in the file name, hence the \/ in the expected text.
    EXPECT_THAT(lines[0], HasSubstr(R"("file":"cats\/a.png")"));
    EXPECT_THAT(lines[0], HasSubstr(R"("status":"planned")"));
    EXPECT_THAT(lines[1], HasSubstr(R"("file":"dogs\/a.png")"));
    // Keys come out in sorted order, and a dry run reports zero elapsed time and no fallback.
    EXPECT_THAT(lines[0], testing::StartsWith(R"({"elapsed_s":0,"event":"dry_run","fallback_used":false,"file":)"));
    EXPECT_FALSE(fs::exists(scratch / "quorvel_out"));
}

TEST(BatchCommandTest, AFacetorRunWritesEveryFormatAndSkipsItNextTime) {
    ScratchFolder scratch;
    // A 60 x 40 image, so the @2x PNG checked below should be 120 x 80.
    qv::testing::writeTestPNG(scratch / "in/a.png", 60, 40, 2);
    const std::vector<std::string> run = {"batch", "in", "--mode", "facetor", "--formats", "svg,png,dxf,separations",
                                          "--no-daemon"};
    const ProcessResult first = runQuorvel(run, scratch.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const fs::path out = scratch / "quorvel_out";
    // MatchesRegex must match the whole output: one processed line with a four-decimal SSIM, then
    // the summary naming the manifest under ./quorvel_out.
    EXPECT_THAT(first.out, MatchesRegex("\\[processed\\] a\\.png SSIM=[01]\\.[0-9]{4}\n"
                                        "Batch complete: processed=1 skipped=0 failed=0 via_daemon=false "
                                        "manifest=\\./quorvel_out/quorvel_manifest\\.json\n"));
    EXPECT_TRUE(fs::exists(out / "a.svg"));
    // External tools check the outputs: file reads the PNG size, Python's ezdxf must load the DXF,
    // and unzip -t must test the separations archive cleanly.
    EXPECT_THAT(runProcess("/usr/bin/file", "file", {"quorvel_out/a@2x.png"}, scratch.path()).out,
                HasSubstr("120 x 80"));
    EXPECT_EQ(runProcess("/usr/bin/python3", "python3", {"-c", "import ezdxf; ezdxf.readfile('quorvel_out/a.dxf')"},
                         scratch.path())
                  .exitCode,
              0);
    EXPECT_EQ(runProcess("/usr/bin/unzip", "unzip", {"-t", "quorvel_out/a-separations.zip"}, scratch.path()).exitCode,
              0);

    std::vector<std::string> again = run;
    // The same run with --skip-existing must convert nothing and report the item as skipped, still
    // with its SSIM.
    again.push_back("--skip-existing");
    const ProcessResult second = runQuorvel(again, scratch.path());
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_THAT(second.out, MatchesRegex("\\[skipped\\] a\\.png SSIM=[01]\\.[0-9]{4}\nBatch complete: processed=0 "
                                         "skipped=1 failed=0 .*\n"));
}

TEST(BatchCommandTest, FailedItemsFailTheCommandAndNameTheManifest) {
    ScratchFolder scratch;
    // A .png name with text content, so decoding fails for this one item.
    scratch.write("in/broken.png", "not an image");
    const ProcessResult result = runQuorvel({"batch", "in", "--mode", "facetor", "--no-daemon"}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("[failed] broken.png error="));
    // Standard error names the manifest by its absolute, weakly canonical path although the
    // default output folder is relative.
    EXPECT_EQ(result.err, "Error: 1 batch item(s) failed; see " +
                              fs::weakly_canonical(scratch / "quorvel_out/quorvel_manifest.json").string() + "\n");
}

TEST(BatchCommandTest, ANameThatIsNotUTF8GetsItsEventItsManifestItemAndItsCacheRecord) {
    ScratchFolder scratch;
    qv::testing::writeTestPNG(scratch / "in/a.png");
    // The 0xFF byte makes the file name invalid UTF-8.
    qv::testing::writeTestPNG(scratch / "in/bad\xff.png", 24, 16, 3);
    const ProcessResult result =
        runQuorvel({"batch", "in", "--mode", "facetor", "--json", "--no-daemon"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    // The invalid byte becomes U+FFFD, the replacement character, in the event, the manifest item
    // and the cache key alike; the bad name sorts after a.png, hence index 1.
    const std::string lossy = "bad\xEF\xBF\xBD.png";
    EXPECT_EQ(Json::parse(lines[1])["file"], lossy);
    const Json manifest = Json::parse(qv::testing::readFile(scratch / "quorvel_out/quorvel_manifest.json"));
    EXPECT_EQ(manifest["total_files"], 2);
    EXPECT_EQ(manifest["items"][1]["relative_path"], lossy);
    EXPECT_TRUE(Json::parse(qv::testing::readFile(scratch / "quorvel_out/.quorvel-cache.json")).contains(lossy));
}

TEST(BatchCommandTest, AManifestThatCannotBeWrittenFailsTheCommand) {
    ScratchFolder scratch;
    qv::testing::writeTestPNG(scratch / "in/a.png");
    // A plain file named blocker stands where the report's folder should be, so the manifest
    // cannot be created although the item converted.
    scratch.write("blocker", "a file where the report's folder should be");
    const ProcessResult result = runQuorvel(
        {"batch", "in", "--mode", "facetor", "--no-daemon", "--report", "blocker/report.json"}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("[processed] a.png"));
    EXPECT_THAT(result.err, testing::StartsWith("Error: Could not write the manifest blocker/report.json: "));
}

TEST(BatchCommandTest, FIFOsWhereTheProgramKeepsItsOwnFilesAreReadAsUnreadableOnes) {
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime(scratch / "run");
    // FIFOs stand at the discovery record's place inside the private runtime folder, which is made
    // owner-only, and at the cache file's place in the output folder.
    fs::create_directories(scratch / "run/quorvel");
    fs::permissions(scratch / "run/quorvel", fs::perms::owner_all);
    const qv::testing::UnwrittenFifo discovery(scratch / "run/quorvel/bridge.json");
    fs::create_directories(scratch / "quorvel_out");
    const qv::testing::UnwrittenFifo cache(scratch / "quorvel_out/.quorvel-cache.json");
    qv::testing::writeTestPNG(scratch / "in/a.png");
    // Neither run passes --no-daemon, so each must deal with the discovery FIFO; the batch also
    // has the cache FIFO in its output folder.
    const ProcessResult batch = runQuorvel({"batch", "in", "--mode", "facetor", "--skip-existing"}, scratch.path());
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_THAT(batch.out, HasSubstr("[processed] a.png"));
    const ProcessResult convert =
        runQuorvel({"convert", "in/a.png", "-o", "a.svg", "--mode", "facetor"}, scratch.path());
    EXPECT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_THAT(convert.out, HasSubstr("daemon=no"));
    EXPECT_FALSE(discovery.releasedAReader());
    EXPECT_FALSE(cache.releasedAReader());
}

TEST(BatchCommandTest, WatchingConvertsArrivalsAndAnInterruptEndsWithTheSummary) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "inbox");
    qv::testing::writeTestPNG(scratch / "a.png");
    PrivateRuntimeFolder runtime(scratch.path());
    RunningQuorvel watch({"batch", "inbox", "--watch", "--mode", "facetor", "--json"}, scratch.path());
    // The image is copied in after the watcher starts, so it arrives while watching.
    fs::copy_file(scratch / "a.png", scratch / "inbox/a.png");
    ASSERT_TRUE(watch.waitForLines(R"("status":"processed")", 1)) << watch.out();
    // Only the modification time changes; the 1.2 s pause gives the watcher time to react before
    // the interrupt.
    fs::last_write_time(scratch / "inbox/a.png", fs::file_time_type::clock::now());
    std::this_thread::sleep_for(1200ms);
    watch.interrupt();
    EXPECT_EQ(watch.wait(), 0);
    const auto lines = linesOf(watch.out());
    ASSERT_EQ(lines.size(), 1u) << "touching changes nothing; JSON mode prints no summary: " << watch.out();
    // The manifest is still written after the interrupt and counts the single processed item.
    EXPECT_EQ(Json::parse(ScratchFolder::read(scratch / "quorvel_out/quorvel_manifest.json"))["processed"], 1);
}

// Health checks answer ok with q8 precision; every other request counts as one item and returns a
// fixed 24 x 16 conversion result.
qv::testing::LoopbackBridgeDouble::Handler slowBridge(std::atomic<int>& items) {
    return [&items](const qv::testing::ReceivedRequest& request) -> qv::testing::DoubleReply {
        if (request.target == "/health")
            return {200, R"({"status":"ok","precision":"q8"})"};
        ++items;
        const Json answer{{"svg_text", qv::testing::kScriptedSVG}, {"winner_name", "bridge"}, {"mode_used", "facetor"},
                          {"fallback_used", false}, {"orig_width", 24}, {"orig_height", 16}, {"elapsed_s", 0.3},
                          {"metrics", {{"ssim", 0.9}, {"edge_iou", 0.9}, {"composite", 0.9}, {"byte_size", 1}, {"element_count", 1}}},
                          {"artifacts", Json::object()}};
        // The 300 ms given with each reply keeps twelve items from finishing before the interrupt.
        return {200, answer.dump(), {}, 300ms};
    };
}

TEST(BatchCommandTest, ABridgeConvertsAndAnInterruptStillLeavesAManifest) {
    ScratchFolder scratch;
    for (int i = 0; i < 12; ++i)
        qv::testing::writeTestPNG(scratch / "in" / ("p" + std::to_string(i) + ".png"), 24, 16, i);
    PrivateRuntimeFolder runtime(scratch.path());
    std::atomic<int> items{0};
    qv::testing::LoopbackBridgeDouble bridge(slowBridge(items));
    qv::BridgeDiscovery::writeBridgeFile(scratch / "quorvel/bridge.json",
                                         {"127.0.0.1", bridge.port(), "", "tok", ::getpid(), "1.0.0"});

    RunningQuorvel run({"batch", "in", "--mode", "facetor", "--json"}, scratch.path());
    // Two events through the bridge show the run is using it before the interrupt.
    ASSERT_TRUE(run.waitForLines(R"("via_daemon":true)", 2)) << run.out();
    run.interrupt();
    // Unlike the watch, an interrupted batch ends with 128 + SIGINT, yet its manifest is written,
    // marks the bridge as used, lists fewer than all 12 files and at least the 2 seen.
    EXPECT_EQ(run.wait(), 128 + SIGINT);
    const Json manifest = Json::parse(ScratchFolder::read(scratch / "quorvel_out/quorvel_manifest.json"));
    EXPECT_TRUE(manifest["via_daemon"]);
    EXPECT_LT(manifest["total_files"].get<int>(), 12);
    EXPECT_GE(manifest["processed"].get<int>(), 2);

    // A record anyone may read is not trusted: the same job converts in-process.
    fs::permissions(scratch / "quorvel/bridge.json", fs::perms::others_read, fs::perm_options::add);
    // items is read before the run, so any request reaching the bridge would show as a change.
    const int before = items;
    const ProcessResult open = runQuorvel({"batch", "in/p0.png", "--mode", "facetor", "--json"}, scratch.path());
    EXPECT_EQ(open.exitCode, 0) << open.err;
    EXPECT_THAT(open.out, HasSubstr(R"("via_daemon":false)"));
    EXPECT_EQ(items, before);
}

}  // namespace
