#include "model/tensor/thread_pool.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::model {
namespace {

thread_local bool tInsideTask = false;

}  // namespace

struct ThreadPool::State {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    bool stopping = false;
    // The loop in progress: one at a time, guarded by `runLock`.
    std::mutex runLock;
    // Atomic because a worker that wakes late may read them while the next loop is set up.
    std::atomic<const std::function<void(std::int64_t)>*> task{nullptr};
    std::atomic<std::int64_t> count{0};
    std::atomic<std::int64_t> next{0};
    std::uint64_t generation = 0;
    unsigned busy = 0;
    std::exception_ptr failure;

    void work() {
        tInsideTask = true;
        for (std::int64_t i; (i = next.fetch_add(1)) < count;) {
            try {
                (*task.load())(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                next = count.load();
            }
        }
        tInsideTask = false;
    }

    void workerLoop() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            ++busy;
            lock.unlock();
            work();
            lock.lock();
            if (--busy == 0)
                done.notify_all();
        }
    }
};

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

ThreadPool::ThreadPool(unsigned threads) : state_(new State) {
    openblas_set_num_threads(1);
    for (unsigned i = 1; i < threads; ++i) state_->workers.emplace_back([s = state_] { s->workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    for (auto& w : state_->workers) w.join();
    delete state_;
}

unsigned ThreadPool::threadCount() const {
    return unsigned(state_->workers.size()) + 1;
}

void ThreadPool::parallelFor(std::int64_t count, const std::function<void(std::int64_t)>& task) {
    if (count <= 0)
        return;
    if (count == 1 || tInsideTask || state_->workers.empty()) {
        for (std::int64_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::lock_guard run(state_->runLock);
    {
        std::lock_guard lock(state_->mutex);
        state_->task = &task;
        state_->count = count;
        state_->next = 0;
        state_->failure = nullptr;
        ++state_->generation;
    }
    state_->wake.notify_all();
    state_->work();
    std::exception_ptr failure;
    {
        std::unique_lock lock(state_->mutex);
        state_->done.wait(lock, [&] { return state_->busy == 0; });
        failure = state_->failure;
        state_->task = nullptr;
        state_->count = 0;
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace qv::model
