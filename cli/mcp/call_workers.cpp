/*
 * Runs submitted tasks on a fixed set of threads that share one queue and one condition variable,
 * which signals both a freed slot and a new task. submit blocks while maxQueued tasks wait, and
 * the destructor sets closing_ and then joins the threads.
 */
#include "cli/mcp/call_workers.h"

namespace qv {

CallWorkers::CallWorkers(std::size_t threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

CallWorkers::~CallWorkers() {
    {
        std::lock_guard guard(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void CallWorkers::submit(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.size() < maxQueued_; });
    tasks_.push_back(std::move(task));
    lock.unlock();
    changed_.notify_all();
}

void CallWorkers::serve() {
    while (true) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
        // Only an empty queue ends a thread, so tasks still queued when closing starts run first.
        if (tasks_.empty())
            return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        changed_.notify_all();
        task();
    }
}

}  // namespace qv
