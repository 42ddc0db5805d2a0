#pragma once
// What one operation costs, read from the process's own counters, for tests that hold hostile
// inputs to generous limits: the processor time the process spent while it ran,
// and the most memory the process has ever held resident (the peak, not the growth).

#include <sys/resource.h>

#include <utility>

namespace qv::testing {

struct ResourceUse {
    double cpuSeconds = 0;
    double peakResidentMB = 0;
};

inline double cpuSecondsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <class Operation>
ResourceUse measureUse(Operation&& operation) {
    const double before = cpuSecondsSoFar();
    std::forward<Operation>(operation)();
    ResourceUse use;
    use.cpuSeconds = cpuSecondsSoFar() - before;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    use.peakResidentMB = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
    return use;
}

}  // namespace qv::testing
