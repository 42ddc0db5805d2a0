#pragma once
// The model's one pool of worker threads. Matrix products split their work over it and
// call OpenBLAS single-threaded inside each task, so the two never stack threads on
// threads. A parallel loop started from inside a task runs inline on that task.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace qv::model {

class ThreadPool {
  public:
    // A borrowed reference to a callable task(i): it lives as long as the parallelFor call
    // that runs it, so handing one over allocates nothing.
    class Task {
      public:
        template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task>>>
        Task(F&& f)  // NOLINT: converting from any callable is the point
            : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
              call_([](void* o, std::int64_t i) { (*static_cast<std::remove_reference_t<F>*>(o))(i); }) {}
        void operator()(std::int64_t i) const { call_(object_, i); }

      private:
        void* object_;
        void (*call_)(void*, std::int64_t);
    };

    // The process-wide pool, one thread per hardware thread, made on first use.
    static ThreadPool& shared();

    // Runs task(i) for i in 0 ..< count on the calling thread and at most maxThreads − 1
    // workers (0: all of them); returns when all have finished. The first exception a task
    // throws is rethrown here.
    void parallelFor(std::int64_t count, Task task, unsigned maxThreads = 0);

    unsigned threadCount() const;

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

  private:
    explicit ThreadPool(unsigned threads);
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::model
