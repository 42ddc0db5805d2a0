/*
 * Runs count tasks at once: index 0 on the caller, the others on jthreads. Returns one
 * exception_ptr per index, null where that task returned normally.
 */
#include "core/batch/side_by_side.h"

#include <thread>

namespace qv::BatchRunner {

std::vector<std::exception_ptr> runSideBySide(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::exception_ptr> failures(count);
    const auto runAt = [&](std::size_t i) {
        try {
            task(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        // Leaving this scope joins every helper before failures is read; each task writes only its
        // own slot.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < count; ++i)
            helpers.emplace_back(runAt, i);
        if (count > 0)
            runAt(0);
    }
    return failures;
}

}  // namespace qv::BatchRunner
