#include "services/bridge/worker_pool.h"

#include <malloc.h>
#include <unistd.h>

#include <tuple>

namespace qv {

WorkerPool::WorkerPool(std::size_t probeWorkers, std::size_t lightWorkers, std::size_t heavyWorkers,
                       int niceIncrement) {
    const std::tuple<RouteLane, std::size_t, int> counts[] = {{RouteLane::probe, probeWorkers, 0},
                                                              {RouteLane::light, lightWorkers, niceIncrement},
                                                              {RouteLane::heavy, heavyWorkers, niceIncrement}};
    for (const auto& [lane, count, increment] : counts) {
        for (std::size_t i = 0; i < count; ++i) {
            // Captured by copy under a name of its own: a lambda may not capture a structured
            // binding before clang 16.
            Lane* const served = &lanes_[int(lane)];
            threads_.emplace_back([this, served, niceBy = increment](std::stop_token stop) {
                // On Linux a nice value belongs to the calling thread alone.
                if (niceBy != 0)
                    [[maybe_unused]] const int ignored = ::nice(niceBy);
                serve(*served, stop);
            });
        }
    }
}

void WorkerPool::submit(RouteLane lane, Task task) {
    Lane& target = lanes_[int(lane)];
    {
        std::lock_guard guard(target.mutex);
        target.tasks.push_back(std::move(task));
    }
    target.ready.notify_one();
}

void WorkerPool::stop() {
    for (auto& thread : threads_) thread.request_stop();
    threads_.clear();
    for (Lane& lane : lanes_) {
        std::lock_guard guard(lane.mutex);
        lane.tasks.clear();
    }
}

void WorkerPool::serve(Lane& lane, std::stop_token stop) {
    while (true) {
        Task task;
        {
            std::unique_lock lock(lane.mutex);
            if (!lane.ready.wait(lock, stop, [&] { return !lane.tasks.empty(); }))
                return;
            task = std::move(lane.tasks.front());
            lane.tasks.pop_front();
            ++lane.running;
        }
        task(stop);
        task = nullptr;
        std::unique_lock lock(lane.mutex);
        const bool laneIdle = --lane.running == 0 && lane.tasks.empty();
        lock.unlock();
        // Conversions leave hundreds of megabytes freed but kept by the allocator; once the heavy
        // lane has nothing left to do, that memory goes back to the system.
        if (laneIdle && &lane == &lanes_[int(RouteLane::heavy)])
            ::malloc_trim(0);
    }
}

}  // namespace qv
