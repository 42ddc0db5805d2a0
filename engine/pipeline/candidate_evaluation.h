#pragma once
// The three decisions of the model road: how one decoded output becomes a scored
// evaluation (or is dropped), when the primary decode counts as failed or looping,
// and which evaluation wins.

#include <optional>
#include <vector>

#include "engine/pipeline/run_results.h"

namespace qv::CandidateEvaluation {

// Repair, optional raw-baseline score, post-processing, final score. Never throws:
// a failed repair, post-processing or final score drops the candidate; a failed raw
// baseline only leaves rawMetrics absent.
std::optional<NativeCandidateEvaluation> evaluateCandidate(const RawDecodedCandidate& raw,
                                                           const RGBAImage& origRGBA,
                                                           const CanvasGeometry& geometry, bool colorSnap,
                                                           std::optional<bool> stripBackground,
                                                           bool evalRawBaseline);

// True for no survivors, or when every survivor had a truncated tail closed and
// was stopped by the loop guard.
bool needsLoopRecovery(const std::vector<NativeCandidateEvaluation>& evaluations);

// Truncated below complete, then by composite, then by SSIM.
bool ranksBelow(const NativeCandidateEvaluation& x, const NativeCandidateEvaluation& y);

// The last of a stable ascending sort, so exact ties go to the later candidate.
// `evaluations` must not be empty.
const NativeCandidateEvaluation& winner(const std::vector<NativeCandidateEvaluation>& evaluations);

}  // namespace qv::CandidateEvaluation
