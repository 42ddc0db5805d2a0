#pragma once
// Clock and rounding conventions shared by both decodes: the monotonic clock, seconds as
// doubles, figures rounded to nearest with halves away from zero.

#include <chrono>
#include <cmath>

namespace qv::model::timing {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
inline double round1(double x) {
    return std::round(x * 10.0) / 10.0;
}
inline double round2(double x) {
    return std::round(x * 100.0) / 100.0;
}
inline double round4(double x) {
    return std::round(x * 10000.0) / 10000.0;
}

}  // namespace qv::model::timing
