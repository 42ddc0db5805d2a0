/*
 * Finds the winning candidate by name and reads its structural similarity: winnerIndex scans the
 * whole list without stopping early, so with duplicate names the last match wins, and winnerMatch
 * reads the similarity through that same index.
 */
#include "app/viewmodels/winner_match.h"

namespace qv::app {

std::optional<std::size_t> winnerIndex(const CompleteResultDTO& result) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < result.candidates.size(); ++i)
        if (result.candidates[i].name == result.winnerName)
            found = i;
    return found;
}

double winnerMatch(const CompleteResultDTO& result) {
    const std::optional<std::size_t> index = winnerIndex(result);
    return index ? result.candidates[*index].metrics.ssim : 0.0;
}

}  // namespace qv::app
