#pragma once
// One thread that runs the tasks handed to it one at a time, in the order given: what keeps a
// studio service's work off the GUI thread and in order (conversions never overlap; an edit never
// waits behind a conversion because edits have a worker of their own).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace qv::app {

class SerialWorker {
  public:
    // The token is triggered when the worker shuts down; a long task watches it.
    using Task = std::function<void(std::stop_token)>;

    SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;
    // Stops: the task that runs sees its token triggered and is waited for; tasks that have not
    // started are dropped (destroying what they hold).
    ~SerialWorker();

    void post(Task task);
    // Blocks until every task posted before the call has run.
    void waitUntilIdle();
    void stop();

  private:
    void serve(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Task> tasks_;
    bool busy_ = false;
    std::jthread thread_;
};

}  // namespace qv::app
