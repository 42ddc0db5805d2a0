#pragma once
// A fixed set of threads that serve whole requests, in lanes: requests that decode images or
// convert never hold up light ones, and health probes, by which clients decide whether a bridge
// is alive at all, never wait behind either (nor, when cores are short, for the CPU).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace qv {

enum class RouteLane {
    probe,  // answered on the reader loop itself: its handlers must answer from memory, at once
    light,
    heavy,
};

class WorkerPool {
  public:
    using Task = std::function<void(std::stop_token)>;

    // The light and heavy lanes' threads raise their nice value by `niceIncrement`, and threads
    // they start inherit it.
    WorkerPool(std::size_t probeWorkers, std::size_t lightWorkers, std::size_t heavyWorkers, int niceIncrement);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool() { stop(); }

    // Never blocks; the connection limit bounds what can wait.
    void submit(RouteLane lane, Task task);
    // Tasks that are running see their stop token triggered and are waited for; tasks that have
    // not started are dropped (with whatever connection they hold).
    void stop();

  private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable_any ready;
        std::deque<Task> tasks;
        std::size_t running = 0;
    };
    void serve(Lane& lane, std::stop_token stop);

    Lane lanes_[3];  // by RouteLane
    std::vector<std::jthread> threads_;
};

}  // namespace qv
