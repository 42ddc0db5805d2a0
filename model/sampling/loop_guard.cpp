/*
 * Records each pushed id and trips on either of two rules, checked in order: a run of one id
 * reaching the run limit, then a cycle of some period repeated over the recent tail. The first
 * rule to trip stores its reason, and after that push() answers true without recording or
 * checking.
 */
#include "model/sampling/loop_guard.h"

#include <algorithm>
#include <unordered_set>

namespace qv::model {

LoopGuard::LoopGuard(std::int64_t singleTokenLimit, std::int64_t minPeriod, std::int64_t maxPeriod,
                     std::int64_t minCycleTokens, std::int64_t minCycleRepeats)
    : singleTokenLimit_(singleTokenLimit),
      minPeriod_(minPeriod),
      maxPeriod_(maxPeriod),
      minCycleTokens_(minCycleTokens),
      minCycleRepeats_(minCycleRepeats) {}

bool LoopGuard::push(std::int64_t token) {
    // A tripped guard neither appends the token nor checks again.
    if (reason_)
        return true;
    tokens_.push_back(token);
    // runToken_ starts empty, so the first token always opens a run of length 1.
    if (runToken_ != token) {
        runToken_ = token;
        runLength_ = 1;
    } else {
        ++runLength_;
    }
    // With the default limit of 28, the 28th equal id in a row trips. A one-id loop is caught here
    // before the cycle check runs.
    if (runLength_ >= singleTokenLimit_) {
        reason_ = "single-token repeat (token=" + std::to_string(token) +
                  ", count=" + std::to_string(runLength_) + ")";
        return true;
    }
    return cycleFound();
}

// The window of the last `span` ids is compared with the last `period` ids laid end to end
// from the window's start. A window that is one id repeated is left to the run rule.
bool LoopGuard::cycleFound() {
    const std::int64_t n = std::int64_t(tokens_.size());
    if (n < minCycleTokens_)
        return false;
    // Periods run from minPeriod_ up to n ÷ repeats, capped at maxPeriod_: with n = 60 and 4
    // repeats that is 2 to 15. For p = 2 the span is 48 ids, and for p = 15 it is 60.
    const std::int64_t upper = std::min(n / minCycleRepeats_, maxPeriod_);
    for (std::int64_t p = minPeriod_; p <= upper; ++p) {
        const std::int64_t span = std::max(minCycleTokens_, p * minCycleRepeats_);
        if (span > n)
            continue;
        const std::int64_t windowStart = n - span, periodStart = n - p;
        bool repeats = true;
        for (std::int64_t j = 0; j < span && repeats; ++j)
            repeats = tokens_[std::size_t(windowStart + j)] == tokens_[std::size_t(periodStart + j % p)];
        if (!repeats)
            continue;
        const std::unordered_set<std::int64_t> distinct(tokens_.begin() + windowStart,
                                                        tokens_.begin() + windowStart + p);
        // A period whose p ids are all one id is not reported, and the search goes on to longer
        // periods.
        if (distinct.size() >= 2) {
            reason_ =
                "periodic token loop (period=" + std::to_string(p) + ", span=" + std::to_string(span) + ")";
            return true;
        }
    }
    return false;
}

}  // namespace qv::model
