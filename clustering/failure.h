#pragma once

#include <stdexcept>
#include <string>

namespace qv::clustering {

// A broken precondition of the caller or an internal invariant of the library.
// The message is the fixed text the library promises; callers above report the
// stop as an internal failure rather than branching on it.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& message);

// Index or capacity violation: the generic out-of-range stop.
[[noreturn]] void fail_index(const char* what, unsigned long long index, unsigned long long length);

// The equality check of two sizes, naming both values when they differ.
void assert_equal(unsigned long long left, unsigned long long right);

}  // namespace qv::clustering
