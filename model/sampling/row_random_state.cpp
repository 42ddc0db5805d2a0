/*
 * Fills four 64-bit state words by successive splitMix calls from one starting value, advances
 * them with the xoshiro step in next(), and turns the top 53 bits of each output into a double.
 */
#include "model/sampling/row_random_state.h"

#include <chrono>

namespace qv::model {
namespace {

// x is advanced in place, so each call on the same variable yields the next word.
std::uint64_t splitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must be between 1 and 63; a k of 0 would shift by 64. The calls here use 7 and 45.
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

RowRandomState::RowRandomState(std::uint32_t seed) {
    std::uint64_t x = seed;
    for (auto& word : s_) word = splitMix(x);
}

RowRandomState RowRandomState::fromClock() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // The seeded constructor's words are all overwritten from the clock value.
    RowRandomState state(0);
    std::uint64_t x = std::uint64_t(ns);
    for (auto& word : state.s_) word = splitMix(x);
    return state;
}

std::uint64_t RowRandomState::next() {
    // The output is taken from s_[1] before the state words are updated.
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double RowRandomState::nextUniform() {
    // Keeping the top 53 bits and scaling by 2^-53 gives k ÷ 2^53, at most 1 − 2^-53, so the
    // result never reaches 1.
    return double(next() >> 11) * 0x1.0p-53;
}

}  // namespace qv::model
