/*
 * Checks CandidateEvaluation's ranking of candidates, its decision to run loop recovery, and its
 * evaluation of a single raw candidate. The first two tests use hand-built evaluations that set
 * only the fields ranking and recovery read. The third runs evaluateCandidate on real text against
 * a white 32 x 32 source.
 */
#include "engine/pipeline/candidate_evaluation.h"

#include <gtest/gtest.h>

#include "engine/pipeline/tests/drawn_images.h"

namespace qv {
namespace {

// Sets only name, truncation flag, composite, SSIM and stop reason and leaves everything else at
// its default, so these five fields alone decide each outcome below.
NativeCandidateEvaluation evaluation(const char* name, bool truncated, double composite, double ssim,
                                     const char* stopped = "eos") {
    NativeCandidateEvaluation e;
    e.name = name;
    e.repairReport.recoveredTruncated = truncated;
    e.metrics.composite = composite;
    e.metrics.ssim = ssim;
    e.rawCandidate.stoppedReason = stopped;
    return e;
}

TEST(CandidateEvaluationTest, WinnerRanksTruncationThenCompositeThenSSIMAndTiesGoLast) {
    struct Row {
        const char* name;
        std::vector<NativeCandidateEvaluation> list;
        const char* winner;
    };
    // Each row isolates one rule. In the first, "a" wins with composite 0.6 against 0.9 only
    // because "b" is truncated. In the second, 0.81 beats 0.8 although its SSIM is far lower.
    const Row rows[] = {
        {"complete beats truncated",
         {evaluation("a", false, 0.6, 0.5), evaluation("b", true, 0.9, 0.9)},
         "a"},
        {"composite decides", {evaluation("a", false, 0.8, 0.99), evaluation("b", false, 0.81, 0.5)}, "b"},
        {"ssim breaks a composite tie",
         {evaluation("a", false, 0.8, 0.93), evaluation("b", false, 0.8, 0.91)},
         "a"},
        {"exact tie goes to the later",
         {evaluation("a", false, 0.8, 0.91), evaluation("b", false, 0.8, 0.91)},
         "b"},
        {"single", {evaluation("a", true, 0.1, 0.1)}, "a"},
    };
    // The row name goes into the failure message, so a broken rule names itself.
    for (const Row& row : rows) EXPECT_EQ(CandidateEvaluation::winner(row.list).name, row.winner) << row.name;
}

TEST(CandidateEvaluationTest, RecoveryOnlyWhenNothingSurvivedOrEverythingLoopedTruncated) {
    using List = std::vector<NativeCandidateEvaluation>;
    // An empty list means no candidate survived, so recovery is wanted.
    EXPECT_TRUE(CandidateEvaluation::needsLoopRecovery(List{}));
    // The stop reason is matched as a prefix: "loop_guard: period 4" still counts as a loop.
    EXPECT_TRUE(CandidateEvaluation::needsLoopRecovery(List{
        evaluation("a", true, 0, 0, "loop_guard"), evaluation("b", true, 0, 0, "loop_guard: period 4")}));
    // One candidate stopped by max_tokens is enough to skip recovery, even though all three are
    // truncated.
    EXPECT_FALSE(CandidateEvaluation::needsLoopRecovery(List{evaluation("a", true, 0, 0, "loop_guard"),
                                                             evaluation("b", true, 0, 0, "loop_guard"),
                                                             evaluation("c", true, 0, 0, "max_tokens")}));
    // One complete candidate also skips recovery, even when its stop reason names the loop guard.
    EXPECT_FALSE(CandidateEvaluation::needsLoopRecovery(
        List{evaluation("a", true, 0, 0, "loop_guard"), evaluation("b", false, 0, 0, "loop_guard")}));
}

TEST(CandidateEvaluationTest, EvaluationDropsUnrepairableTextAndScoresBaselinesOnRequest) {
    const auto source = test::solidImage(32, 32, {255, 255, 255, 255});
    const CanvasGeometry square{32, 32, false, std::nullopt, 2048, 1024, 2048, 2048, 0, 0};
    // The spec comes from the built-in list at index 1, which is where the evaluation's name comes
    // from below.
    RawDecodedCandidate raw{defaultCandidateSpecs()[1], "no markup", 3, 0.1, 0.2, 15, "eos"};
    // Text with no markup can't be repaired, so no evaluation comes back.
    EXPECT_FALSE(CandidateEvaluation::evaluateCandidate(raw, source, square, false, std::nullopt, true));

    // Its only element is an empty group. It draws nothing on the white source, so the composite
    // is exactly 1.0.
    raw.rawText = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><g id="empty"/></svg>)";
    const auto withBaseline =
        CandidateEvaluation::evaluateCandidate(raw, source, square, false, std::nullopt, true);
    ASSERT_TRUE(withBaseline);
    // The name comes from the raw candidate's spec, not from the text.
    EXPECT_EQ(withBaseline->name, "low_temp");
    EXPECT_EQ(withBaseline->rawCandidate, raw);
    // A true last argument asks for a score of the unprocessed text as well; with false, as below,
    // none is kept.
    EXPECT_TRUE(withBaseline->rawMetrics);
    EXPECT_EQ(withBaseline->metrics.composite, 1.0);
    // The group's id becomes a layer name.
    EXPECT_EQ(withBaseline->postprocessReport.layerNames, std::vector<std::string>{"empty"});
    EXPECT_EQ(withBaseline->renderedRGBA.width, 512);
    const auto without =
        CandidateEvaluation::evaluateCandidate(raw, source, square, false, std::nullopt, false);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->rawMetrics);
}

}  // namespace
}  // namespace qv
