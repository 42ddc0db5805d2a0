/*
 * Turns one raw decoded candidate into a scored evaluation and ranks evaluations to pick a winner.
 * evaluateCandidate runs repair, an optional baseline score, post-processing and a final score. It
 * catches every std::exception, so callers see only a present or an absent result.
 * needsLoopRecovery and winner then work on the list of survivors.
 */
#include "engine/pipeline/candidate_evaluation.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "engine/pipeline/scoring.h"

namespace qv::CandidateEvaluation {

std::optional<NativeCandidateEvaluation> evaluateCandidate(const RawDecodedCandidate& raw,
                                                           const RGBAImage& origRGBA,
                                                           const CanvasGeometry& geometry, bool colorSnap,
                                                           std::optional<bool> stripBackground,
                                                           bool evalRawBaseline) {
    SVGRepair::RepairResult repaired;
    try {
        // A repair failure drops the candidate before any scoring.
        repaired = SVGRepair::repairSVG(raw.rawText);
    } catch (const std::exception&) {
        return std::nullopt;
    }

    std::optional<NativeAccuracyMetrics> rawMetrics;
    if (evalRawBaseline) {
        try {
            // Scores the repaired SVG before post-processing, so rawMetrics and metrics differ
            // only by what post-processing changed.
            rawMetrics =
                Scoring::scoreSVG(repaired.svg, origRGBA, Scoring::kEvalSize, Scoring::kAlphaWeight).metrics;
        } catch (const std::exception&) {
            // The baseline is informative only.
        }
    }

    try {
        Postprocess::PostprocessedSVG processed =
            Postprocess::postprocessSVG(repaired.svg, origRGBA, geometry, colorSnap, stripBackground);
        Scoring::SVGScore score =
            Scoring::scoreSVG(processed.svg, origRGBA, Scoring::kEvalSize, Scoring::kAlphaWeight);
        // The name comes from the spec; the spec and raw candidate are kept alongside the scores.
        return NativeCandidateEvaluation{raw.spec.name,
                                         raw.spec,
                                         raw,
                                         std::move(processed.svg),
                                         repaired.report,
                                         std::move(processed.report),
                                         score.metrics,
                                         rawMetrics,
                                         std::move(score.renderedRGBA)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool needsLoopRecovery(const std::vector<NativeCandidateEvaluation>& evaluations) {
    // std::all_of is true on an empty list, so having no survivors also asks for recovery.
    return std::all_of(evaluations.begin(), evaluations.end(), [](const NativeCandidateEvaluation& e) {
        return e.repairReport.recoveredTruncated &&
               std::string_view(e.rawCandidate.stoppedReason).starts_with("loop_guard");
    });
}

// Example: a complete candidate with composite 0.70 outranks a truncated one at 0.90. Between two
// complete candidates tied at 0.80, the higher SSIM wins.
bool ranksBelow(const NativeCandidateEvaluation& x, const NativeCandidateEvaluation& y) {
    if (x.repairReport.recoveredTruncated != y.repairReport.recoveredTruncated)
        return x.repairReport.recoveredTruncated;
    if (x.metrics.composite != y.metrics.composite)
        return x.metrics.composite < y.metrics.composite;
    return x.metrics.ssim < y.metrics.ssim;
}

const NativeCandidateEvaluation& winner(const std::vector<NativeCandidateEvaluation>& evaluations) {
    std::vector<const NativeCandidateEvaluation*> order;
    // Sorts pointers so no evaluation is copied; the returned reference points into the caller's
    // vector.
    for (const auto& e : evaluations) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return ranksBelow(*a, *b); });
    // back() is undefined on an empty list, which is why evaluations must not be empty.
    return *order.back();
}

}  // namespace qv::CandidateEvaluation
