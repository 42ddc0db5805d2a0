#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qv::CLIActions {

// Takes SIGINT over for as long as it lives: each arrival calls `onInterrupt` on a listener
// thread. The signal's handler only writes to an eventfd the listener reads, since libraries load
// threads of their own (the BLAS pool) on which the signal may land. Afterwards the earlier
// disposition comes back. One listener at a time.
class InterruptListener {
  public:
    explicit InterruptListener(std::function<void()> onInterrupt);
    ~InterruptListener();
    InterruptListener(const InterruptListener&) = delete;
    InterruptListener& operator=(const InterruptListener&) = delete;

    bool interrupted() const { return interrupted_; }

  private:
    std::function<void()> onInterrupt_;
    struct sigaction previous_ {};
    std::atomic<bool> interrupted_{false};
    std::jthread listener_;
};

// Ends the process the way an interrupt would have: SIGINT with its default action.
[[noreturn]] void endByInterrupt();

}  // namespace qv::CLIActions
