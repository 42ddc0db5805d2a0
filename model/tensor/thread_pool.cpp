#include "model/tensor/thread_pool.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::model {
namespace {

thread_local bool tInsideTask = false;

// One parallel loop. Each loop has its own counters, so a worker that wakes late and
// reaches a loop already finished finds no index left instead of taking one of the next.
struct Job {
    const std::function<void(std::int64_t)>* task;
    std::int64_t count;
    std::atomic<std::int64_t> next{0};
    unsigned active = 0;  // workers inside run(), guarded by the pool's mutex
    std::exception_ptr failure;
    std::mutex failureLock;

    void run() {
        tInsideTask = true;
        for (std::int64_t i; (i = next.fetch_add(1)) < count;) {
            try {
                (*task)(i);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
        tInsideTask = false;
    }
};

}  // namespace

struct ThreadPool::State {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    bool stopping = false;
    std::mutex runLock;  // one loop at a time
    std::shared_ptr<Job> current;
    std::uint64_t generation = 0;

    void workerLoop() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            const std::shared_ptr<Job> job = current;
            if (!job)
                continue;  // woke after that loop had finished
            ++job->active;
            lock.unlock();
            job->run();
            lock.lock();
            if (--job->active == 0)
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
    for (unsigned i = 1; i < threads; ++i)
        state_->workers.emplace_back([s = state_] { s->workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    for (auto& w : state_->workers)
        w.join();
    delete state_;
}

unsigned ThreadPool::threadCount() const {
    return unsigned(state_->workers.size()) + 1;
}

void ThreadPool::parallelFor(std::int64_t count, const std::function<void(std::int64_t)>& task) {
    if (count <= 0)
        return;
    if (count == 1 || tInsideTask || state_->workers.empty()) {
        for (std::int64_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::lock_guard run(state_->runLock);
    auto job = std::make_shared<Job>();
    job->task = &task;
    job->count = count;
    {
        std::lock_guard lock(state_->mutex);
        state_->current = job;
        ++state_->generation;
    }
    state_->wake.notify_all();
    job->run();
    {
        std::unique_lock lock(state_->mutex);
        state_->done.wait(lock, [&] { return job->active == 0; });
        state_->current.reset();
    }
    if (job->failure)
        std::rethrow_exception(job->failure);
}

}  // namespace qv::model
