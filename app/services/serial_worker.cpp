/*
 * Runs posted tasks one at a time on a single jthread. post appends a task under the mutex and
 * notifies. serve pops the front task and sets busy_ while it runs. waitUntilIdle waits on the
 * same condition variable until the queue is empty and nothing is running, or until the thread has
 * been joined.
 */
#include "app/services/serial_worker.h"

namespace qv::app {

SerialWorker::SerialWorker() : thread_([this](std::stop_token stop) { serve(stop); }) {}

SerialWorker::~SerialWorker() {
    stop();
}

void SerialWorker::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void SerialWorker::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (tasks_.empty() && !busy_) || !thread_.joinable(); });
}

void SerialWorker::stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    changed_.notify_all();
    thread_.join();
    // Tasks that never started are destroyed here, outside the lock.
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(tasks_);
    }
    changed_.notify_all();
}

void SerialWorker::serve(std::stop_token stop) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            changed_.notify_all();
            // The stop-aware wait returns false once a stop is requested, ending the thread even
            // while tasks are still queued.
            if (!changed_.wait(lock, stop, [this] { return !tasks_.empty(); }))
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            busy_ = true;
        }
        task(stop);
        task = nullptr;  // what the task holds goes before the worker reports itself idle
    }
}

}  // namespace qv::app
