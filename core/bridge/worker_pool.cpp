/*
 * Keeps two task queues, light and heavy, each drained by its own set of jthreads; submit sends
 * every lane other than light to heavy. Workers wait on a stop-aware condition variable, run each
 * task outside the lock and pass it their stop token.
 */
#include "core/bridge/worker_pool.h"

namespace qv {

WorkerPool::WorkerPool(std::size_t lightWorkers, std::size_t heavyWorkers) {
    for (std::size_t i = 0; i < lightWorkers; ++i)
        threads_.emplace_back([this](std::stop_token stop) { serve(light_, stop); });
    for (std::size_t i = 0; i < heavyWorkers; ++i)
        threads_.emplace_back([this](std::stop_token stop) { serve(heavy_, stop); });
}

void WorkerPool::submit(RouteLane lane, Task task) {
    Lane& target = lane == RouteLane::light ? light_ : heavy_;
    {
        std::lock_guard guard(target.mutex);
        target.tasks.push_back(std::move(task));
    }
    target.ready.notify_one();
}

void WorkerPool::stop() {
    for (auto& thread : threads_) thread.request_stop();
    // Clearing the jthreads joins each of them, so running tasks finish before the queues are
    // cleared.
    threads_.clear();
    for (Lane* lane : {&light_, &heavy_}) {
        std::lock_guard guard(lane->mutex);
        lane->tasks.clear();
    }
}

void WorkerPool::serve(Lane& lane, std::stop_token stop) {
    while (true) {
        Task task;
        {
            std::unique_lock lock(lane.mutex);
            // wait returns the predicate's value, so after a stop request a worker still takes
            // queued tasks and returns only once its lane is empty.
            if (!lane.ready.wait(lock, stop, [&] { return !lane.tasks.empty(); }))
                return;
            task = std::move(lane.tasks.front());
            lane.tasks.pop_front();
        }
        task(stop);
    }
}

}  // namespace qv
