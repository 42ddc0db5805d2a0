#include "engine/export/side_by_side.h"

#include <condition_variable>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qv {
namespace {

// Threads kept after their task, each parked until it is handed the next one. A thread keeps
// its own memory arena and stack, so the next format rendered on it finds them in place
// instead of having fresh pages mapped for every file. A task that finds no thread parked gets
// a new one: a task never waits behind another, so tasks may start tasks of their own.
class ParkedThreads {
  public:
    static ParkedThreads& shared() {
        // Never destroyed: parked threads wait on it until the process ends.
        static ParkedThreads* const threads = new ParkedThreads;
        return *threads;
    }

    // Runs task on a parked or a new thread; finished() is called once that thread is parked
    // again, so a caller that waits for it finds the same threads parked on its next call.
    // Throws std::system_error, having started nothing, when no thread can be made.
    void run(std::function<void()> task, std::function<void()> finished) {
        std::unique_lock guard(lock_);
        Worker* worker;
        if (parked_.empty()) {
            auto made = std::make_unique<Worker>(workerCount_);
            std::thread([this, w = made.get()] { serve(*w); }).detach();
            worker = made.release();
            ++workerCount_;
        } else {
            worker = parked_.begin()->second;
            parked_.erase(parked_.begin());
        }
        worker->task = std::move(task);
        worker->finished = std::move(finished);
        worker->wake.notify_one();
    }

  private:
    struct Worker {
        explicit Worker(std::size_t number) : id(number) {}
        std::size_t id;
        std::function<void()> task;
        std::function<void()> finished;
        std::condition_variable wake;
    };

    void serve(Worker& worker) {
        std::unique_lock guard(lock_);
        for (;;) {
            worker.wake.wait(guard, [&] { return worker.task != nullptr; });
            std::function<void()> task = std::exchange(worker.task, nullptr);
            std::function<void()> finished = std::exchange(worker.finished, nullptr);
            guard.unlock();
            task();
            task = nullptr;
            guard.lock();
            parked_.emplace(worker.id, &worker);
            finished();
        }
    }

    std::mutex lock_;
    // The first-made threads are handed work first, so a job's n-th piece lands on the same
    // thread from one file to the next and finds the memory it had last time.
    std::map<std::size_t, Worker*> parked_;
    std::size_t workerCount_ = 0;
};

}  // namespace

std::vector<std::exception_ptr> runSideBySide(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::exception_ptr> failures(count);
    const auto runAt = [&](std::size_t i) {
        try {
            task(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    if (count == 0)
        return failures;
    std::latch helpersDone(std::ptrdiff_t(count - 1));
    for (std::size_t i = 1; i < count; ++i) {
        try {
            ParkedThreads::shared().run([&, i] { runAt(i); }, [&] { helpersDone.count_down(); });
        } catch (const std::system_error&) {
            // Out of threads: this piece runs here, after the others have been handed out.
            runAt(i);
            helpersDone.count_down();
        }
    }
    runAt(0);
    helpersDone.wait();
    return failures;
}

}  // namespace qv
