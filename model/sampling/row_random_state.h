#pragma once
// The random state of one decoding row. Each sampled row owns one, so rows draw
// independently and a seeded row repeats its draws exactly whatever else is in the batch.
// The stream is xoshiro256** filled from the seed by splitmix64: small, fast and the same
// on every machine this build runs on.

#include <array>
#include <cstdint>

namespace qv::model {

class RowRandomState {
  public:
    explicit RowRandomState(std::uint32_t seed);
    // A state keyed from the monotonic clock's nanoseconds, for rows without a seed.
    static RowRandomState fromClock();

    // Uniform in [0, 1), 53 random bits.
    double nextUniform();

  private:
    std::uint64_t next();
    std::array<std::uint64_t, 4> s_{};
};

}  // namespace qv::model
