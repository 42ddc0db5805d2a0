#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "run_process.h"
#include "scripted_hub.h"
#include "tests/support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
using qv::model::MLXModelPrecision;
using testing::HasSubstr;

// A fixtures folder with the scripted square and a hub cache holding the scripted checkpoint.
// The square is small, so the tracer's time gate holds on a busy machine too.
class LegacyBenchmark : public testing::Test {
  protected:
    void SetUp() override {
        scratch_.write("fixtures/square.png", scriptedSquarePNG(48));
        scratch_.write("fixtures/notes.txt", "not a fixture");
        writeScriptedHub(scratch_ / "hf", {MLXModelPrecision::q8});
    }

    ScratchFolder scratch_;
    ScopedEnvironment hub_{"HF_HOME", (scratch_ / "hf").c_str()};
};

TEST_F(LegacyBenchmark, RunsEveryModeOnTheTinyCheckpointAndPasses) {
    // No other option is looked at in this mode: a bad --modes does not matter.
    const auto run =
        runQuorvel({"benchmark", "run", "--fixtures-dir", "fixtures", "--modes", ","}, scratch_.path());
    const std::string rule(138, '-');
    const std::regex expected(
        "Warmup \\(Q8\\): [0-9]+\\.[0-9]{2}s\n"
        "Fixture                 \\| Facetor\\(s\\) \\| Fast SSIM/IoU   \\| [^\n]*\\| Status\n" +
        rule +
        "\n"
        "square\\.png              \\|  +[0-9.]{6,} \\| 0\\.9[0-9]{3} / [01]\\.[0-9]{4} \\| 0\\.9[0-9]{4} /  "
        "  -    \\| "
        "[01]\\.[0-9]{5} /    -    \\|    -    \\|  +[0-9]+\\.[0-9] \\|  +[0-9]+\\.[0-9]{3} \\|      1 \\| "
        "(PASS|FAIL\\(facetor=[0-9.]+s>=0\\.5s\\))\n" +
        rule +
        "\n"
        "Summary: mean_agg_tps=[0-9]+\\.[0-9] tok/s · max_peak_memory=[0-9]+\\.[0-9]{3} GB · "
        "failures=[01]\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.out, match, expected)) << run.out << run.err;
    // The tracer's time gate measures this machine: a test run that loads every core may trip it,
    // and then it must be the only issue and fail the command after the summary.
    if (match[1] == "PASS") {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_THAT(run.out, testing::EndsWith(" failures=0\n"));
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "Error: Parity/performance gate failed:\n  square.png: " + match[1].str() + "\n");
    }
}

TEST_F(LegacyBenchmark, StopsBeforeAnyRunOnBadInput) {
    scratch_.write("empty/readme.txt", "");
    scratch_.write("no-results.json", R"({"precision": "q8"})");
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const std::vector<Case> cases{
        {{"--fixtures-dir", "missing", "--precision", "fp16"},
         "Error: Invalid --precision 'fp16' (expected q8|bf16).\n"},
        {{"--fixtures-dir", "empty"}, "Error: No PNG fixtures found in empty\n"},
        {{"--fixtures-dir", "~/fixtures"}, "Error: No PNG fixtures found in ~/fixtures\n"},
        {{"--fixtures-dir", "fixtures", "--metrics", "no-results.json"}, "could not be decoded"},
        {{"--fixtures-dir", "fixtures", "--precision", "bf16"}, "No cached BF16 checkpoint found"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"benchmark", "run"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = runQuorvel(arguments, scratch_.path());
        EXPECT_EQ(result.exitCode, 1) << c.error;
        EXPECT_THAT(result.err, HasSubstr(c.error));
        EXPECT_EQ(result.out, "") << c.error;
    }
}

TEST_F(LegacyBenchmark, AReferenceItMissesFailsTheGateAfterTheSummary) {
    scratch_.write("reference.json", R"({"results": [{"fixture": "square.png",
        "accurate": {"ssim": 0.2, "edge_iou": 0.3, "composite": 0.2}}]})");
    const auto run = runQuorvel(
        {"benchmark", "run", "--fixtures-dir", "fixtures", "--metrics", "reference.json"}, scratch_.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr("/ 0.2000 | "));
    // The tracer's time gate may trip too on a loaded machine, ahead of the reference gates.
    const std::string gates = "(facetor=[0-9.]+s>=0\\.5s,)?ssim_delta=";
    EXPECT_THAT(run.out, testing::ContainsRegex("\\| FAIL" "\\(" + gates));
    EXPECT_THAT(run.out, HasSubstr(" GB · failures=1\n"));
    EXPECT_THAT(run.err, testing::StartsWith("Error: Parity/performance gate failed:\n  square.png: FAIL("));
    EXPECT_THAT(run.err, testing::ContainsRegex("square\\.png: FAIL\\(" + gates));
}

}  // namespace
