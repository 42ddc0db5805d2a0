#pragma once
// What one operation costs in memory, read from the process's own counters, for tests that hold
// hostile inputs to generous limits: the most memory the process has ever held resident (the
// peak, not the growth). Time is left to the benchmarks, since a loaded machine stretches it.

#include <sys/resource.h>

#include <utility>

namespace qv::testing {

struct ResourceUse {
    double peakResidentMB = 0;
};

template <class Operation>
ResourceUse measureUse(Operation&& operation) {
    std::forward<Operation>(operation)();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return ResourceUse{static_cast<double>(usage.ru_maxrss) / 1024};  // kilobytes on Linux
}

}  // namespace qv::testing
