// The files a watch recipe writes for one converted image and its manifest item: the mirrored
// folders, the batch runner's names, the presets, and one manifest shared with batch runs.

#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/viewmodels/watch_outputs.h"
#include "services/batch/batch_runner.h"
#include "services/batch/tests/batch_test_support.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kWatchedArt =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">"
    "<rect x=\"20\" y=\"20\" width=\"70\" height=\"60\" fill=\"#dc1e28\"/></svg>";

// An item another writer of the manifest recorded.
BatchManifestItem itemOf(const std::string& relativePath, const std::string& status) {
    // The input file lies outside the watched root, as another writer of the manifest would record
    // it.
    BatchManifestItem item;
    item.inputFile = "/elsewhere/" + relativePath;
    item.relativePath = relativePath;
    item.status = status;
    return item;
}

class WatchOutputs : public ::testing::Test {
  protected:
    WatchOutputs() {
        root = scratch / "watched";
        fs::create_directories(root);
        // By default each job writes an SVG and a double-size PNG.
        recipe.outputFormats = {WatchOutputFormat::svg, WatchOutputFormat::png2x};
    }
    // A watched image converted: its job.
    WatchOutputJob jobFor(const std::string& relative) {
        const fs::path source = qv::testing::writeTestPNG(root / relative);
        WatchOutputJob job;
        job.watchedRoot = root;
        job.source = source;
        job.title = source.stem().string();
        job.origWidth = 200;
        job.origHeight = 100;
        job.svgText = kWatchedArt;
        job.winnerName = "greedy";
        // job.mode and the winner's name end up in the manifest item as mode_used and winner_name.
        job.metrics = {0.93, 0.81, 0.88, 300, 2};
        job.mode = TraceMode::facetor;
        job.recipe = recipe;
        return job;
    }
    // Outputs and the manifest go under root/quorvel_out unless the recipe names another folder.
    fs::path out() const { return root / "quorvel_out"; }
    Json manifest() const { return Json::parse(qv::testing::readFile(out() / "quorvel_manifest.json")); }
    std::vector<std::string> relativePaths() const {
        std::vector<std::string> paths;
        const Json written = manifest();
        // Relative paths are returned in the manifest's own order.
        for (const Json& item : written["items"]) paths.push_back(item["relative_path"]);
        return paths;
    }

    ScratchFolder scratch;
    fs::path root;
    WatchRecipe recipe;
};

TEST_F(WatchOutputs, OutputsMirrorTheWatchedTreeAndTheManifestInTheBaseFolderListsThem) {
    writeWatchOutputs(jobFor("a/b/img.png"));
    EXPECT_TRUE(fs::exists(out() / "a/b/img.svg"));
    EXPECT_TRUE(fs::exists(out() / "a/b/img@2x.png"));
    const Json written = manifest();
    ASSERT_EQ(written["items"].size(), 1u);
    const Json& item = written["items"][0];
    EXPECT_EQ(item["relative_path"], "a/b/img.png");
    // Paths in the item are canonical, so they are compared against fs::canonical of the scratch
    // paths.
    EXPECT_EQ(item["input_file"], fs::canonical(root / "a/b/img.png").string());
    EXPECT_EQ(item["outputs"], (Json{(fs::canonical(root) / "quorvel_out/a/b/img.svg").string(),
                                     (fs::canonical(root) / "quorvel_out/a/b/img@2x.png").string()}));
    EXPECT_EQ(item["status"], "processed");
    EXPECT_EQ(item["mode_used"], "facetor");
    EXPECT_EQ(item["winner_name"], "greedy");
    // 64 characters is the length of a SHA-256 digest written in hex.
    EXPECT_EQ(item["sha256"].get<std::string>().size(), 64u);
    EXPECT_EQ(item["elapsed_s"], 0);
    EXPECT_EQ(written["total_files"], 1);
    EXPECT_EQ(written["version"], 1);
    EXPECT_FALSE(written["via_daemon"]);
}

TEST_F(WatchOutputs, ASourceOutsideTheRootIsFiledUnderItsNameInTheBaseFolder) {
    WatchOutputJob job = jobFor("x.png");
    job.source = qv::testing::writeTestPNG(scratch / "elsewhere/loose.png");
    writeWatchOutputs(job);
    EXPECT_TRUE(fs::exists(out() / "loose.svg"));
    // A source outside the watched root has no relative path below it, so only its file name is
    // used.
    EXPECT_EQ(relativePaths(), std::vector<std::string>{"loose.png"});
}

TEST_F(WatchOutputs, AFileConvertedAgainReplacesItsItemAndOtherWritersItemsStayAndAreCounted) {
    BatchManifest earlier;
    earlier.items = {itemOf("z.png", "failed"), itemOf("b.png", "skipped")};
    BatchRunner::writeManifest(earlier, out() / "quorvel_manifest.json");
    writeWatchOutputs(jobFor("m.png"));
    WatchOutputJob again = jobFor("m.png");
    again.recipe.outputFormats = {WatchOutputFormat::eps};
    writeWatchOutputs(again);
    // Items are kept sorted by relative path; re-converting m.png replaced its item instead of
    // adding a second one.
    EXPECT_EQ(relativePaths(), (std::vector<std::string>{"b.png", "m.png", "z.png"}));
    const Json written = manifest();
    // The replaced item lists only the new recipe's EPS output.
    EXPECT_EQ(written["items"][1]["outputs"].size(), 1u);
    EXPECT_NE(written["items"][1]["outputs"][0].get<std::string>().find("m.eps"), std::string::npos);
    // The totals count every item by status, including those of the other writer.
    EXPECT_EQ(written["total_files"], 3);
    EXPECT_EQ(written["processed"], 1);
    EXPECT_EQ(written["skipped"], 1);
    EXPECT_EQ(written["failed"], 1);
}

TEST_F(WatchOutputs, WithTheManifestOffNoneIsReadOrWritten) {
    recipe.writeManifestJSON = false;
    writeWatchOutputs(jobFor("a.png"));
    EXPECT_TRUE(fs::exists(out() / "a.svg"));
    EXPECT_FALSE(fs::exists(out() / "quorvel_manifest.json"));
}

TEST_F(WatchOutputs, APresetIsReadTrimmedInAnyCaseAndAnUnknownOneLeavesTheSVGAsTraced) {
    const struct {
        const char* preset;
        bool known;
        bool traced;  // the SVG output is the winner's SVG unchanged
    } cases[] = {{" LightBurn_Laser", true, false}, {"cut-ready", true, false}, {"no_such_preset", false, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        recipe.presetID = c.preset;
        recipe.outputFormats = {WatchOutputFormat::svg};
        EXPECT_EQ(isKnownWatchPreset(recipe), c.known);
        // Each case gets its own file name, so no case reads another case's output.
        const std::string name = "p" + std::to_string(++n);
        writeWatchOutputs(jobFor(name + ".png"));
        const std::string svg = qv::testing::readFile(out() / (name + ".svg"));
        EXPECT_EQ(svg == kWatchedArt, c.traced) << svg;
        if (std::string(c.preset) == " LightBurn_Laser") {
            // The laser preset writes sizes in millimetres.
            EXPECT_NE(svg.find("mm\""), std::string::npos) << "the laser's millimetres";
        }
    }
}

// Two images of one folder with the same stem wrote their outputs under one name: the later
// one's replaced the earlier one's files.
TEST_F(WatchOutputs, ImagesSharingAStemInOneFolderAreNumberedAsTheBatchRunnerNumbersThem) {
    const WatchOutputJob png = jobFor("logo.png");
    const WatchOutputJob jpg = jobFor("logo.jpg");
    writeWatchOutputs(png);
    writeWatchOutputs(jpg);
    EXPECT_TRUE(fs::exists(out() / "logo.svg"));
    EXPECT_TRUE(fs::exists(out() / "logo-2.svg"));
    // Numbering follows the sorted order: logo.jpg sorts first and keeps the plain name, and
    // logo.png becomes logo-2.
    EXPECT_EQ(relativePaths(), (std::vector<std::string>{"logo-2.png", "logo.jpg"}))
        << "the batch runner's numbering: logo.jpg sorts first";
}

// A batch run writing into the watch's output folder replaced the manifest with its own items,
// and the next watched file replaced the batch run's with one item.
TEST_F(WatchOutputs, ABatchRunAndTheWatchShareOneManifestWithoutLosingEachOthersItems) {
    writeWatchOutputs(jobFor("watched-first.png"));
    qv::testing::writeTestPNG(scratch / "batch-in/batch-a.png");
    qv::testing::writeTestPNG(scratch / "batch-in/batch-b.png", 20, 12, 2);
    BatchJobOptions options;
    options.inputs = {scratch / "batch-in"};
    options.outputDir = out();
    options.conversion.mode = NativeTraceMode::facetor;
    const auto engine = std::make_shared<qv::testing::ScriptedEngine>();
    // The batch run writes into the watch's output folder between the two watched files.
    BatchRunner::run(options, [engine] { return engine; });
    writeWatchOutputs(jobFor("watched-second.png"));
    EXPECT_EQ(relativePaths(),
              (std::vector<std::string>{"batch-a.png", "batch-b.png", "watched-first.png", "watched-second.png"}));
    // All four items survive, two from the watch and two from the batch run.
    EXPECT_EQ(manifest()["processed"], 4);
}

TEST_F(WatchOutputs, WritersAtOnceEachKeepTheirItems) {
    constexpr int kWriters = 8;
    constexpr int kRounds = 20;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round) {
                BatchManifest mine;
                mine.items = {itemOf("w" + std::to_string(w) + "-" + std::to_string(round) + ".png", "processed")};
                BatchRunner::writeManifest(mine, out() / "quorvel_manifest.json");
            }
        });
    for (std::thread& writer : writers) writer.join();
    // Eight writers × twenty rounds gives 160 items, so no concurrent write lost another's item.
    EXPECT_EQ(manifest()["items"].size(), std::size_t(kWriters * kRounds));
    // The lock file used to serialise the writers remains next to the manifest afterwards.
    EXPECT_TRUE(fs::exists(out() / "quorvel_manifest.json.lock"));
}

TEST_F(WatchOutputs, AFolderThatCannotBeMadeEndsTheWriteWithTheFileSystemsMessage) {
    // The output folder lies under a regular file, so it cannot be created and the
    // filesystem_error reaches the caller.
    recipe.outputDirectoryPath = (scratch / "a-file/out").string();
    qv::testing::writeTestPNG(scratch / "a-file");
    EXPECT_THROW(writeWatchOutputs(jobFor("a.png")), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace qv::app
