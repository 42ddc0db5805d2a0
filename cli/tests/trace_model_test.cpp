/*
 * Runs the model-backed trace and convert modes against a scripted checkpoint that
 * writeScriptedHub places in a Hugging Face cache inside the scratch folder, selected through
 * HF_HOME. SetUp writes the square picture; each test then calls useHubWith to choose which
 * precisions are cached before it runs the executable, and TearDown unsets HF_HOME again. The
 * parameterised suite repeats the model-mode test at q8 and bf16.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "model/checkpoint/precision_catalogue.h"
#include "run_process.h"
#include "scripted_hub.h"

namespace {

namespace fs = std::filesystem;
using qv::model::MLXModelPrecision;
using testing::HasSubstr;
using testing::StartsWith;

// HF_HOME for the executable: a hub cache holding the scripted checkpoint of
// each given precision under its pinned revision.
class ModelTrace : public testing::Test {
  protected:
    void SetUp() override { scratch_.write("square.png", scriptedSquarePNG()); }
    // HF_HOME is process-wide, so it is cleared to keep this hub out of later tests.
    void TearDown() override { unsetenv("HF_HOME"); }

    void useHubWith(std::initializer_list<MLXModelPrecision> precisions) {
        const fs::path home = scratch_ / "hf";
        writeScriptedHub(home, precisions);
        // The overwrite flag 1 replaces any earlier value. This must happen before runQuorvel is
        // called.
        setenv("HF_HOME", home.c_str(), 1);
    }

    // Pulls the number after "SSIM=" from a summary line. When there is none it returns -1.0, so
    // the following EXPECT_GE fails with the line printed instead of throwing.
    static double ssimOf(const std::string& line) {
        std::smatch m;
        return std::regex_search(line, m, std::regex("SSIM=([0-9.]+)")) ? std::stod(m[1]) : -1.0;
    }

    ScratchFolder scratch_;
};

class ModelTraceAt : public ModelTrace, public testing::WithParamInterface<MLXModelPrecision> {};

TEST_P(ModelTraceAt, TheModelModesDrawTheScriptedSquare) {
    useHubWith({GetParam()});
    // The --precision value matching the parameter.
    const std::string precision = GetParam() == MLXModelPrecision::q8 ? "q8" : "bf16";
    const auto fast =
        runQuorvel({"trace", "square.png", "--mode", "fast", "--precision", precision, "-o", "out.svg"},
                   scratch_.path());
    ASSERT_EQ(fast.exitCode, 0) << fast.err;
    const std::string svg = ScratchFolder::read(scratch_ / "out.svg");
    EXPECT_THAT(fast.out, StartsWith("Saved out.svg (" + std::to_string(svg.size()) +
                                     " bytes) · mode=fast · winner=fast_greedy · SSIM="));
    EXPECT_GE(ssimOf(fast.out), 0.95) << fast.out;
    // The model's 1024 grid covers the whole square picture, and the document maps it
    // onto the picture's 256 pixels, so the scripted rect lands on 64 ... 192.
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0.00 0.00 1024.00 1024.00\" width=\"256\" height=\"256\""));
    EXPECT_THAT(svg, HasSubstr("<rect x=\"256\" y=\"256\" width=\"512\" height=\"512\" fill=\"#e02020\"/>"));
    // Live token progress on the decoding line.
    EXPECT_THAT(fast.err, HasSubstr("[decoding] tokens=1 active=1 tps="));

    // Accurate mode picks its winner from greedy, low_temp or balanced and must still reach SSIM
    // 0.95.
    const auto accurate = runQuorvel(
        {"trace", "square.png", "--mode", "accurate", "--precision", precision, "-o", "accurate.svg"},
        scratch_.path());
    ASSERT_EQ(accurate.exitCode, 0) << accurate.err;
    EXPECT_THAT(accurate.out,
                testing::ContainsRegex("· mode=accurate · winner=(greedy|low_temp|balanced) · "));
    EXPECT_GE(ssimOf(accurate.out), 0.95) << accurate.out;
}

// The name generator makes the instance names read q8 and bf16.
INSTANTIATE_TEST_SUITE_P(Precisions, ModelTraceAt,
                         testing::Values(MLXModelPrecision::q8, MLXModelPrecision::bf16),
                         [](const auto& info) {
                             return info.param == MLXModelPrecision::q8 ? "q8" : "bf16";
                         });

// convert with --no-daemon decodes in-process: its summary gives the full output path and
// daemon=no, and the SVG holds the same scripted rect.
TEST_F(ModelTrace, ConvertDecodesThroughTheSameModel) {
    useHubWith({MLXModelPrecision::q8});
    const auto fast = runQuorvel(
        {"convert", "square.png", "--mode", "fast", "--no-daemon", "-o", "out.svg"}, scratch_.path());
    ASSERT_EQ(fast.exitCode, 0) << fast.err;
    EXPECT_THAT(fast.out, StartsWith("Saved " + (scratch_ / "out.svg").string() + " ("));
    EXPECT_THAT(fast.out, HasSubstr(" · winner=fast_greedy · daemon=no · "));
    EXPECT_THAT(ScratchFolder::read(scratch_ / "out.svg"),
                HasSubstr("<rect x=\"256\" y=\"256\" width=\"512\" height=\"512\" fill=\"#e02020\"/>"));
}

// With an empty hub, fast mode must fail with an error naming the Q8 repository and write no file.
// Auto mode must still succeed by falling back to facetor.
TEST_F(ModelTrace, WithoutACheckpointTheModelModeFailsAndAutoTraces) {
    useHubWith({});
    const auto fast = runQuorvel({"trace", "square.png", "--mode", "fast", "-o", "out.svg"}, scratch_.path());
    EXPECT_EQ(fast.exitCode, 1);
    EXPECT_THAT(fast.err, testing::EndsWith("Error: No cached Q8 checkpoint found (" +
                                            qv::model::huggingFaceRepoID(MLXModelPrecision::q8) +
                                            "). Download the model first in Settings.\n"));
    EXPECT_FALSE(fs::exists(scratch_ / "out.svg"));

    const auto automatic =
        runQuorvel({"trace", "square.png", "--mode", "auto", "-o", "auto.svg"}, scratch_.path());
    ASSERT_EQ(automatic.exitCode, 0) << automatic.err;
    EXPECT_THAT(automatic.out, StartsWith("Saved auto.svg ("));
    EXPECT_THAT(automatic.out, HasSubstr("· mode=facetor · "));
}

}  // namespace
