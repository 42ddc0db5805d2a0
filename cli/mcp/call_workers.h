#pragma once
// The threads tool calls run on, so that a long conversion does not hold up a quick inspection
// or a ping. A fixed number of threads and a bounded queue: a client that floods the server is
// slowed down (submit waits) instead of growing its memory without end.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class CallWorkers {
  public:
    CallWorkers(std::size_t threads, std::size_t maxQueued);
    CallWorkers(const CallWorkers&) = delete;
    CallWorkers& operator=(const CallWorkers&) = delete;
    // Runs every task submitted so far to its end, then joins the threads.
    ~CallWorkers();

    // Waits while the queue is full.
    void submit(std::function<void()> task);

  private:
    void serve();

    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qv
