#pragma once
// The model's one pool of worker threads. Matrix products split their work over it and
// call OpenBLAS single-threaded inside each task, so the two never stack threads on
// threads. A parallel loop started from inside a task runs inline on that task.

#include <cstdint>
#include <functional>

namespace qv::model {

class ThreadPool {
  public:
    // The process-wide pool, one thread per hardware thread, made on first use; making it
    // also sets OpenBLAS to one thread.
    static ThreadPool& shared();

    // Runs task(i) for i in 0 ..< count on the workers and the calling thread; returns
    // when all have finished. The first exception a task throws is rethrown here.
    void parallelFor(std::int64_t count, const std::function<void(std::int64_t)>& task);

    unsigned threadCount() const;

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

  private:
    explicit ThreadPool(unsigned threads);
    struct State;
    State* state_;
};

}  // namespace qv::model
