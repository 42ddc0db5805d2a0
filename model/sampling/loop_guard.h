#pragma once
// Watches the token ids of one decoding row and says when the row has fallen into a loop:
// one id repeated many times in a row, or a short run of ids (a path command, an
// attribute, a whole element) repeated back to back. Once tripped it stays tripped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::model {

class LoopGuard {
  public:
    // The limits every decoder uses: a run of 28 equal ids, or a cycle of 2 to 24 ids seen
    // at least 4 times over the last max(48, 4 × period) ids. Short enough to stop a
    // runaway row early, long enough that repeated SVG structure (coordinates, attributes)
    // is not cut off.
    static constexpr std::int64_t kSingleTokenLimit = 28;
    static constexpr std::int64_t kMinPeriod = 2;
    static constexpr std::int64_t kMaxPeriod = 24;
    static constexpr std::int64_t kMinCycleTokens = 48;
    static constexpr std::int64_t kMinCycleRepeats = 4;

    LoopGuard() = default;
    // minCycleRepeats must be positive.
    LoopGuard(std::int64_t singleTokenLimit, std::int64_t minPeriod, std::int64_t maxPeriod,
              std::int64_t minCycleTokens, std::int64_t minCycleRepeats);

    // True when the row is, or already was, in a loop; after the first true the token is
    // no longer recorded.
    bool push(std::int64_t token);

    const std::optional<std::string>& reason() const { return reason_; }
    const std::vector<std::int64_t>& tokens() const { return tokens_; }

  private:
    bool cycleFound();

    std::int64_t singleTokenLimit_ = kSingleTokenLimit, minPeriod_ = kMinPeriod, maxPeriod_ = kMaxPeriod,
                 minCycleTokens_ = kMinCycleTokens, minCycleRepeats_ = kMinCycleRepeats;
    std::optional<std::string> reason_;
    std::vector<std::int64_t> tokens_;
    std::optional<std::int64_t> runToken_;
    std::int64_t runLength_ = 0;
};

}  // namespace qv::model
