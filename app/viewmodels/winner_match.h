#pragma once
// How well a finished result matches its source: the structural similarity of its winning
// candidate. The view model's quality gate, the canvas's QA banner and the history's session row
// all read it here, so that they agree on it.

#include <cstddef>
#include <optional>

#include "app/model/result_records.h"

namespace qv::app {

// The position of the candidate the result names as its winner: the last one whose name is
// `winnerName`; none when no candidate carries that name (an empty list included).
std::optional<std::size_t> winnerIndex(const CompleteResultDTO& result);

// The winner's `metrics.ssim`; 0 when the result names no candidate as its winner, so that such a
// result is marked for review and never reads as a perfect match.
double winnerMatch(const CompleteResultDTO& result);

}  // namespace qv::app
