/*
 * Checks how BatchRunner::discoverFiles turns input folders and files into BatchDiscoveredFile
 * entries, and how resolvedOutputURLs places each entry's outputs. Each test builds its own
 * ScratchFolder tree, runs discovery, and compares the relative paths, directories and stems that
 * come back. The tests cover what a scan keeps and what it skips, the labels and numbers that keep
 * same-named inputs apart, symlinks resolved through canonical paths, and the code-point sort
 * order. Discovery needs no engine, so none of these tests converts anything.
 */
#include "services/batch/batch_discovery.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using BatchRunner::discoverFiles;

// Keeps the order discovery returned, so comparing against an expected vector checks the sort
// order as well as which files were found.
std::vector<std::string> relativePaths(const std::vector<BatchDiscoveredFile>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.relativePath);
    return paths;
}

// in/ holds what a folder scan must find and what it must leave alone; in/out is the output folder.
fs::path populatedInput(const ScratchFolder& scratch) {
    // The scan should keep a.png, x/y/b.JPG (an upper-case extension), archive.tar.png and
    // svg_out_old/f.png. It should skip the hidden folder, the dot file, the two output-named
    // folders, the text file, the GIF, the file without an extension, and everything under in/out.
    for (const char* name : {"in/a.png", "in/x/y/b.JPG", "in/.hidden/c.png", "in/.d.png", "in/svg_out/e.png",
                             "in/quorvel_out/e.png", "in/svg_out_old/f.png", "in/notes.txt", "in/anim.gif",
                             "in/archive.tar.png", "in/out/g.png", "in/noextension"})
        scratch.write(name, "x");
    return scratch / "in";
}

TEST(BatchDiscoveryTest, RecursiveScanLeavesHiddenSkippedAndOutputFoldersAlone) {
    ScratchFolder scratch;
    const fs::path in = populatedInput(scratch);
    // The second argument turns on recursion. The third names the output folder, which is why
    // in/out/g.png is left out even though it lies inside the scanned folder.
    const auto files = discoverFiles({in}, true, in / "out");
    // svg_out_old is scanned because only the exact output-folder names are skipped, not names
    // that merely start with one.
    EXPECT_EQ(relativePaths(files),
              (std::vector<std::string>{"a.png", "archive.tar.png", "svg_out_old/f.png", "x/y/b.JPG"}));
    // A file at the top of the scanned folder has an empty relativeDirectory, not ".".
    EXPECT_EQ(files[0].relativeDirectory, "");
    // Only the last extension is stripped: "archive.tar.png" gives the stem "archive.tar".
    EXPECT_EQ(files[1].stem, "archive.tar");
    // The full entry holds the canonical input path, the relative path, its parent "x/y", and the
    // stem "b" without the upper-case extension.
    EXPECT_EQ(files[3], (BatchDiscoveredFile{BatchRunner::canonicalURL(in / "x/y/b.JPG"), "x/y/b.JPG", "x/y", "b"}));

    // Without recursion only the top-level images remain.
    EXPECT_EQ(relativePaths(discoverFiles({in}, false, in / "out")),
              (std::vector<std::string>{"a.png", "archive.tar.png"}));
    // Neither an empty input list nor a missing path throws; both simply find nothing.
    EXPECT_TRUE(discoverFiles({}, true, in / "out").empty());
    EXPECT_TRUE(discoverFiles({scratch / "missing"}, true, in / "out").empty());
}

TEST(BatchDiscoveryTest, LabelsAndNumbersKeepSameNamedInputsApart) {
    ScratchFolder scratch;
    for (const char* name : {"cats/a.png", "dogs/a.png", "p/imgs/a.png", "q/imgs/a.png", "one/a.png", "two/a.png",
                             "mix/a.png", "mix/a.jpg", "mix/a-2.png"})
        scratch.write(name, name);
    // Each input folder's own name becomes a prefix, so the two a.png files stay apart.
    EXPECT_EQ(relativePaths(discoverFiles({scratch / "cats", scratch / "dogs"}, true, scratch / "o")),
              (std::vector<std::string>{"cats/a.png", "dogs/a.png"}));
    // When two input folders share a name, one label gets "-2". "imgs-2" sorts first because '-'
    // comes before '/' in code points.
    EXPECT_EQ(relativePaths(discoverFiles({scratch / "p/imgs", scratch / "q/imgs"}, true, scratch / "o")),
              (std::vector<std::string>{"imgs-2/a.png", "imgs/a.png"}));

    // Files named directly get no folder label, so a name clash is settled by numbering the stem
    // instead.
    const auto twoFiles = discoverFiles({scratch / "one/a.png", scratch / "two/a.png"}, true, scratch / "o");
    ASSERT_EQ(twoFiles.size(), 2u);
    // After sorting, "a-2.png" comes first and belongs to the file from "two"; the later input
    // took the number. The stem follows the renamed path.
    EXPECT_EQ(twoFiles[0].inputURL.parent_path().filename(), "two");
    EXPECT_EQ(twoFiles[0].relativePath, "a-2.png");
    EXPECT_EQ(twoFiles[0].stem, "a-2");
    EXPECT_EQ(twoFiles[1].inputURL.parent_path().filename(), "one");

    // a.jpg and a.png would both write a.svg; the real a-2.png keeps its name.
    const auto mixed = discoverFiles({scratch / "mix"}, false, scratch / "o");
    std::vector<std::string> stems;
    for (const auto& file : mixed)
        stems.push_back(file.relativePath + ":" + file.stem);
    // a.jpg keeps "a". a.png cannot take "a-2" because a real a-2.png holds it, so a.png becomes
    // "a-3".
    EXPECT_EQ(stems, (std::vector<std::string>{"a-2.png:a-2", "a-3.png:a-3", "a.jpg:a"}));
}

TEST(BatchDiscoveryTest, NamesComeFromTheCanonicalPathAndEachFileIsFoundOnce) {
    ScratchFolder scratch;
    scratch.write("in/logo.dat", "x");
    scratch.write("in/scan.png", "x");
    scratch.write("elsewhere/real.dat", "x");
    // logo.png points at logo.dat. Its canonical name is .dat, so it is not an image and must not
    // be found.
    fs::create_symlink(scratch / "in/logo.dat", scratch / "in/logo.png");
    // scan.dat points at scan.png, so it counts as scan.png.
    fs::create_symlink(scratch / "in/scan.png", scratch / "in/scan.dat");
    // scan.png is reached twice, once directly through the link and once by scanning in/, yet it
    // appears once and under its canonical name.
    const auto files = discoverFiles({scratch / "in/scan.dat", scratch / "in"}, true, scratch / "o");
    ASSERT_EQ(relativePaths(files), (std::vector<std::string>{"scan.png"}));
    EXPECT_EQ(files[0].stem, "scan");

    // A hidden file named directly is kept; the hidden-name rule applies only while scanning
    // folders.
    const auto hiddenDirect = discoverFiles({scratch.write("in/.secret.png", "x")}, true, scratch / "o");
    EXPECT_EQ(relativePaths(hiddenDirect), (std::vector<std::string>{".secret.png"}));
}

TEST(BatchDiscoveryTest, SortsByCodePointsOfTheComposedForm) {
    ScratchFolder scratch;
    // "e" + combining acute composes to U+00E9, which sorts after every ASCII name; uncomposed it
    // would sort before "f".
    for (const char* name : {"s/a.png", "s/B.png", "s/img10.png", "s/img2.png", "s/sub-b.png", "s/sub/a.png",
                             "s/e\xcc\x81.png", "s/f.png"})
        scratch.write(name, "x");
    // The expected order is by raw code point: "B" comes before "a", "img10" before "img2",
    // "sub-b.png" before "sub/a.png", and the composed name last.
    EXPECT_EQ(relativePaths(discoverFiles({scratch / "s"}, true, scratch / "o")),
              (std::vector<std::string>{"B.png", "a.png", "f.png", "img10.png", "img2.png", "sub-b.png", "sub/a.png",
                                        "e\xcc\x81.png"}));
}

TEST(BatchDiscoveryTest, OutputsMirrorTheInputTree) {
    BatchJobOptions options;
    options.outputDir = "/out";
    options.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::png};
    const BatchDiscoveredFile file{"/in/2024/jan/a.png", "2024/jan/a.png", "2024/jan", "a"};
    EXPECT_EQ(BatchRunner::resolvedOutputURLs(file, options),
              (std::vector<fs::path>{"/out/2024/jan/a.svg", "/out/2024/jan/a@2x.png"}));
    options.conversion.formats = {};
    // With no formats there are no outputs. resolvedOutputURLs adds no SVG default;
    // normalisedJobOptions is what does that.
    EXPECT_TRUE(BatchRunner::resolvedOutputURLs(file, options).empty());
}

}  // namespace
}  // namespace qv
