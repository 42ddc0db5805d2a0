/*
 * Runs the benchmark command as a child process: building a small stratified corpus, evaluating
 * facetor on part of it, resuming, stopping on a missing model checkpoint, and rejecting bad
 * options with the right exit code and message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "run_process.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The per-bucket counts the build prints, one line for each of the seven buckets.
const char* const kBucketLines =
    "  01_clean_logos: 1\n  02_noisy_shop_jpegs: 1\n  03_wordmarks_typography: 1\n  04_ui_icons_screenshots: "
    "1\n"
    "  05_charts_diagrams: 1\n  06_cut_laser_embroidery: 1\n  07_gradients_illustrations: 1\n";

TEST(BenchmarkCommand, BuildsACorpusAndEvaluatesTheTracerOnIt) {
    ScratchFolder scratch;
    const auto built = runQuorvel({"benchmark", "build-corpus", "--per-bucket", "1"}, scratch.path());
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // Seven buckets at one image each give the 7 images of the summary line.
    EXPECT_EQ(
        built.out,
        std::string("Built stratified corpus: 7 images -> benchmarks/corpus_manifest.json\n") + kBucketLines);
    EXPECT_TRUE(std::filesystem::exists(scratch / "benchmarks/corpus/ground_truth/clean_01.svg"));

    // The --modes value " Facetor," still selects facetor: the summary row below shows the mode
    // trimmed, lowercased and without an empty entry.
    const auto run = runQuorvel({"benchmark", "run", "--manifest", "benchmarks/corpus_manifest.json",
                                 "--modes", " Facetor,", "--out-dir", "build/run", "--limit", "2"},
                                scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With --limit 2 only the first two corpus entries run, each line carrying an em dash before
    // its status.
    EXPECT_THAT(run.out, StartsWith("[1/2] clean_01 (01_clean_logos) \u2014 completed\n"
                                    "[2/2] shop_01 (02_noisy_shop_jpegs) \u2014 completed\n"
                                    "Stratified corpus complete: 2 images -> build/run\n"
                                    "  facetor    | SSIM 0."));
    EXPECT_THAT(run.out, HasSubstr(" MB\n"));
    for (const char* file :
         {"corpus_metrics.json", "corpus_report.md", "human_eval_sheet.csv", "gallery.html"})
        EXPECT_TRUE(std::filesystem::exists(scratch / "build/run" / file)) << file;

    // Without a subcommand word the group runs `run`, on the manifest in the working folder.
    const auto resumed =
        runQuorvel({"benchmark", "--modes", "facetor", "--out-dir", "build/run", "--limit", "2", "--resume"},
                   scratch.path());
    // The same output folder with --resume marks both images as resumed instead of completed.
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_THAT(resumed.out, StartsWith("[1/2] clean_01 (01_clean_logos) \u2014 resumed\n"
                                        "[2/2] shop_01 (02_noisy_shop_jpegs) \u2014 resumed\n"));

    // A hub cache without the checkpoint: the run ends with the model's message before any image.
    setenv("HF_HOME", (scratch.path() / "hub-home").c_str(), 1);
    const auto model = runQuorvel(
        {"benchmark", "--modes", "fast,facetor", "--out-dir", "build/model", "--limit", "1"}, scratch.path());
    // HF_HOME is unset again at once so no later run sees the empty hub folder.
    unsetenv("HF_HOME");
    // Exit code 1 marks a failure during the run, not a rejected command line.
    EXPECT_EQ(model.exitCode, 1);
    EXPECT_THAT(model.err, HasSubstr("No cached Q8 checkpoint found"));
    EXPECT_EQ(model.out, "");
}

TEST(BenchmarkCommand, RejectsBadValuesBeforeRunning) {
    ScratchFolder scratch;
    // The manifest "{}" lets a run start, so cases that pass every option check then fail on it
    // with 'could not be decoded'.
    scratch.write("benchmarks/corpus_manifest.json", "{}");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    // 64 marks an option rejected as a bad command line and 1 a failure once the run has begun;
    // the mode message shows 'Sketch' already lowercased.
    const std::vector<Case> cases{
        {{"--modes", ","}, 64, "Provide at least one mode via --modes (e.g. accurate,fast,facetor)."},
        {{"--modes", "accurate,Sketch"},
         64,
         "Unsupported mode 'sketch'. Expected: auto, accurate, fast, or facetor."},
        {{"--modes", "facetor", "--bucket", "01_CLEAN_LOGOS"},
         64,
         "Unknown bucket '01_CLEAN_LOGOS'. Expected one of: 01_clean_logos, 02_noisy_shop_jpegs, "
         "03_wordmarks_typography, 04_ui_icons_screenshots, 05_charts_diagrams, 06_cut_laser_embroidery, "
         "07_gradients_illustrations"},
        {{"--modes", "facetor", "--external-dir", "ref=a", "--external-dir", "=x"},
         64,
         "Invalid --external-dir '=x'. Expected <label>=<path>."},
        {{"--modes", "facetor", "--external-dir", "ref"},
         64,
         "Invalid --external-dir 'ref'. Expected <label>=<path>."},
        {{"--modes", "facetor", "--precision", "fp16"}, 1, "Invalid --precision 'fp16' (expected q8|bf16)."},
        {{"--modes", "facetor", "--limit", "two"}, 64, "two"},
        {{"--modes", "facetor"}, 1, "could not be decoded"},
        // A manifest wins over a fixtures folder, whose mode looks at no other option.
        {{"--manifest", "m.json", "--fixtures-dir", "fixtures", "--modes", ","},
         64,
         "Provide at least one mode via --modes (e.g. accurate,fast,facetor)."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"benchmark", "run"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = runQuorvel(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    // No case, whatever its exit code, creates the results folder under benchmarks.
    EXPECT_FALSE(std::filesystem::exists(scratch / "benchmarks/corpus_results"));

    // In a folder without benchmarks/corpus_manifest.json and with no options, the group has
    // nothing to run and asks for a manifest, the build-corpus subcommand or a fixtures folder.
    ScratchFolder empty;
    const auto none = runQuorvel({"benchmark"}, empty.path());
    EXPECT_EQ(none.exitCode, 64);
    EXPECT_THAT(
        none.err,
        HasSubstr(
            "Specify '--manifest <path>' (or run from repo root with "
            "benchmarks/corpus_manifest.json), subcommand 'build-corpus', or '--fixtures-dir <path>'."));
}

}  // namespace
